#pragma once

#include <stdexcept>
#include <string>

// What the zip archive throws when an archive cannot be opened or an entry cannot be read.
class CZipException : public std::runtime_error
{
public:
    explicit CZipException(const std::string& what) : std::runtime_error(what) {}
};
