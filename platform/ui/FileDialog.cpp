/*
 * CFileDialog asks for files through QFileDialog and maps its OFN_ flags onto the dialog's modes
 * and options. When a chooser has been set, DoModal asks the chooser instead and keeps the paths
 * it returns. QtFilter turns the bar-separated filter into Qt's form.
 */
#include "FileDialog.h"

#include "Messages.h"

#include <QFileDialog>
#include <QStringList>

namespace {

CFileDialog::Chooser& ScriptedChooser()
{
    // One chooser serves every dialog for the life of the process; it is empty until set, which
    // leaves the real dialog in use.
    static CFileDialog::Chooser chooser;
    return chooser;
}

} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const QString& defaultExtension, const QString& fileName, DWORD flags,
                         const QString& filter, QWidget* parent)
    : m_bOpenFileDialog(openFileDialog), m_defaultExtension(defaultExtension), m_fileName(fileName), m_flags(flags),
      m_filter(filter), m_pParent(parent)
{
}

void CFileDialog::SetChooser(Chooser chooser)
{
    ScriptedChooser() = std::move(chooser);
}

INT_PTR CFileDialog::DoModal()
{
    if (ScriptedChooser()) {
        m_paths = ScriptedChooser()(*this);
        // An empty list is taken as a cancel.
        return m_paths.isEmpty() ? IDCANCEL : IDOK;
    }
    QFileDialog dialog(m_pParent);
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A save dialog takes any name; an open dialog takes existing files only, several of them with
    // OFN_ALLOWMULTISELECT.
    if (!m_bOpenFileDialog)
        dialog.setFileMode(QFileDialog::AnyFile);
    else
        dialog.setFileMode((m_flags & OFN_ALLOWMULTISELECT) != 0 ? QFileDialog::ExistingFiles
                                                                 : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(m_defaultExtension);
    // Qt confirms overwriting unless told not to, so the option is set whenever
    // OFN_OVERWRITEPROMPT is absent.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (m_flags & OFN_OVERWRITEPROMPT) == 0);
    if (!m_filter.isEmpty())
        dialog.setNameFilter(QtFilter(m_filter));
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    // Accepted with nothing selected counts as a cancel, and m_paths keeps its earlier value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_paths = dialog.selectedFiles();
    return IDOK;
}

QString CFileDialog::QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList lines;
    // For "Text (*.txt;*.log)|*.txt;*.log||" the parts are the description, the patterns and two
    // empty strings. The loop stops at the first empty part, giving "Text (*.txt *.log)". A lone
    // description left at the end is ignored.
    for (qsizetype at = 0; at + 1 < parts.size() && !parts[at].isEmpty() && !parts[at + 1].isEmpty(); at += 2) {
        QString description = parts[at];
        const QString patterns = QString(parts[at + 1]).replace(u';', u' ');
        // The description's own parenthesis is dropped, so the patterns are not shown twice.
        const qsizetype open = description.indexOf(u'(');
        if (open >= 0)
            description = description.left(open).trimmed();
        lines << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return lines.join(QStringLiteral(";;"));
}
