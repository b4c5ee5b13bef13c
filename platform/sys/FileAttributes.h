#pragma once

#include <QString>

// What the file system does to a file or folder beyond storing it.
struct FileSystemAttributes
{
    bool encrypted = false;
    bool compressed = false;
};

// The attributes of `path`; none when the file system does not report them or the path is missing.
FileSystemAttributes GetFileSystemAttributes(const QString& path);
