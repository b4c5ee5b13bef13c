/*
 * Builds the program's default OptionsEnvironment from Qt message boxes, file dialogs and
 * QDesktopServices, and keeps one shared instance that GetOptionsEnvironment hands out by
 * reference. Tests overwrite its members, and ResetOptionsEnvironment assigns a fresh set of
 * defaults back into that same object, so references already taken stay valid.
 */
#include "OptionsEnvironment.h"

#include "YesNoBox.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

QMessageBox::Icon BoxIcon(OptionsEnvironment::Icon icon)
{
    // Information, and any value outside the enum, falls through to QMessageBox::Information.
    switch (icon) {
    case OptionsEnvironment::Icon::Warning:
        return QMessageBox::Warning;
    case OptionsEnvironment::Icon::Error:
        return QMessageBox::Critical;
    case OptionsEnvironment::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

// "Name|*.a;*.b|Other|*.c||" as Qt's "Name (*.a *.b);;Other (*.c)".
QString QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    // Empty fields are dropped before pairing, so the parts alternate name and patterns; a
    // trailing name with no patterns is skipped because index + 1 must still be inside the list.
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2)
        filters << parts[index] + QStringLiteral(" (") + QString(parts[index + 1]).replace(u';', u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}

OptionsEnvironment Defaults()
{
    OptionsEnvironment environment;
    environment.messageBox = [](QWidget* parent, const QString& text, const QString& caption,
                                OptionsEnvironment::Icon icon) {
        QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, parent);
        // Plain text keeps Qt from guessing rich text and reading markup in the message.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    environment.askYesNo = [](QWidget* parent, const QString& text, const QString& caption) {
        return AskYesNo(parent, caption, text);
    };
    environment.chooseFile = [](QWidget* parent, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), QtFilter(filter));
    };
    environment.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // mainWindow, clearCertCache and applyContactListLook stay empty std::functions here.
    return environment;
}

} // namespace

OptionsEnvironment& GetOptionsEnvironment()
{
    static OptionsEnvironment s_environment = Defaults();
    return s_environment;
}

void ResetOptionsEnvironment()
{
    GetOptionsEnvironment() = Defaults();
}
