#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// The archive window over a sample archive in a temporary folder: "chats", "messages" or "sms" shows that list page
// with its oldest row previewed, "import" the import page; "importing" shows the import dialog while it imports a
// large sample of the older messenger's files. With `databaseFile` set the window shows that archive in place of the
// sample. `whenSettled` gets the window once it has settled.
int ShowArchive(const QString& view, const QString& programDir, const QString& databaseFile,
                const std::function<void(QWidget*)>& whenSettled);

// Writes an archive of `lines` chat lines in `conversations` conversations with 500 contacts into `databaseFile`
// (which must not exist), for timing the archive window over large archives; false when SQLite fails.
bool MakeArchive(const QString& databaseFile, int64_t lines, int64_t conversations);
