#pragma once

#include <QString>

#include <functional>

class QWidget;

// The archive window over a sample archive in a temporary folder: "chats", "messages" or "sms" shows that list page
// with its oldest row previewed, "import" the import page; "importing" shows the import dialog while it imports a
// large sample of the older messenger's files. `whenSettled` gets the window once it has settled.
int ShowArchive(const QString& view, const QString& programDir, const std::function<void(QWidget*)>& whenSettled);
