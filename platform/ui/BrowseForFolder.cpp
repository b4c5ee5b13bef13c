/*
 * Asks a replaceable chooser for a folder and copies the answer, with native separators, into a
 * caller's fixed-size UTF-16 buffer.
 */
#include "BrowseForFolder.h"

#include <QDir>
#include <QFileDialog>

#include <algorithm>

namespace {

// One character of the buffer is kept for the terminator, so a 510-character buffer holds a path
// of at most 509.
constexpr qsizetype kLongestPath = kBrowseForFolderBufferLength - 1;

QString ChooseWithDialog(QWidget* owner, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(owner, QString(), startFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

FolderChooser s_chooser = ChooseWithDialog;

} // namespace

void SetFolderChooser(FolderChooser chooser)
{
    // Null puts Qt's dialog back.
    s_chooser = chooser != nullptr ? chooser : ChooseWithDialog;
}

bool BrowseForFolder(QWidget* owner, const char16_t* startFolder, char16_t* output)
{
    if (output == nullptr)
        return false;
    // Emptied before anything can fail, so every false return leaves an empty string.
    output[0] = 0;
    const QString start =
        startFolder != nullptr && startFolder[0] != 0 ? QString::fromUtf16(startFolder) : QDir::currentPath();
    const QString chosen = QDir::toNativeSeparators(s_chooser(owner, start));
    if (chosen.isEmpty() || chosen.size() > kLongestPath)
        return false;
    std::copy_n(reinterpret_cast<const char16_t*>(chosen.utf16()), chosen.size(), output);
    output[chosen.size()] = 0;
    return true;
}
