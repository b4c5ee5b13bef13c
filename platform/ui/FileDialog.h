#pragma once

#include "UiExport.h"
#include "WinDef.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Flags of CFileDialog.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

// The system's dialog that asks for a file to open or to save. The filter is pairs of a description and its
// patterns, each followed by "|", the list ended by a second "|": "Text (*.txt;*.log)|*.txt;*.log||". A name
// typed without an extension gets the default extension. With OFN_ALLOWMULTISELECT the user may choose several
// existing files. User-interface thread only.
class ZAQUI_EXPORT CFileDialog
{
public:
    CFileDialog(BOOL openFileDialog, const QString& defaultExtension = QString(), const QString& fileName = QString(),
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const QString& filter = QString(),
                QWidget* parent = nullptr);

    // IDOK when a file was chosen, else IDCANCEL.
    INT_PTR DoModal();
    QString GetPathName() const { return m_paths.value(0); }
    // Every chosen file, in the order the dialog gave them.
    QStringList GetPathNames() const { return m_paths; }
    DWORD GetFlags() const { return m_flags; }
    QString GetFilter() const { return m_filter; }

    // Answers DoModal in place of the user: the chosen paths, none for a cancelled dialog. Tests put their own; an
    // empty chooser brings the dialog back.
    using Chooser = std::function<QStringList(const CFileDialog& dialog)>;
    static void SetChooser(Chooser chooser);

    // The filter in Qt's form: "Text (*.txt *.log)", one line per pair.
    static QString QtFilter(const QString& filter);

private:
    BOOL m_bOpenFileDialog;
    QString m_defaultExtension;
    QString m_fileName;
    DWORD m_flags;
    QString m_filter;
    QWidget* m_pParent;
    QStringList m_paths;
};
