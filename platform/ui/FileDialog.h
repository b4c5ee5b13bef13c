#pragma once

#include "UiExport.h"
#include "WinDef.h"

#include <QString>

class QWidget;

// Flags of CFileDialog.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;

// The system's dialog that asks for a file to open or to save. The filter is pairs of a description and its
// patterns, each followed by "|", the list ended by a second "|": "Text (*.txt;*.log)|*.txt;*.log||". A name
// typed without an extension gets the default extension. User-interface thread only.
class ZAQUI_EXPORT CFileDialog
{
public:
    CFileDialog(BOOL openFileDialog, const QString& defaultExtension = QString(), const QString& fileName = QString(),
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const QString& filter = QString(),
                QWidget* parent = nullptr);

    // IDOK when a file was chosen, else IDCANCEL.
    INT_PTR DoModal();
    QString GetPathName() const { return m_path; }

    // The filter in Qt's form: "Text (*.txt *.log)", one line per pair.
    static QString QtFilter(const QString& filter);

private:
    BOOL m_bOpenFileDialog;
    QString m_defaultExtension;
    QString m_fileName;
    DWORD m_flags;
    QString m_filter;
    QWidget* m_pParent;
    QString m_path;
};
