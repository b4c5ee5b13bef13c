#pragma once

#include "UiExport.h"

#include <QString>

#include <cstddef>

class QWidget;

// Lets the user pick a folder, starting in `startFolder` (or the current directory when it is null or empty). The
// output must hold at least kBrowseForFolderBufferLength characters; it is emptied first and on success receives the
// chosen path, terminated. False when cancelled, when no output was given or when the path does not fit: a path is
// never cut.
constexpr size_t kBrowseForFolderBufferLength = 510;
ZAQUI_EXPORT bool BrowseForFolder(QWidget* owner, const char16_t* startFolder, char16_t* output);

// The folder dialog itself: the chosen folder (only directories, links not resolved), empty when cancelled. The
// program's shows Qt's dialog; tests put their own.
using FolderChooser = QString (*)(QWidget* owner, const QString& startFolder);
ZAQUI_EXPORT void SetFolderChooser(FolderChooser chooser);
