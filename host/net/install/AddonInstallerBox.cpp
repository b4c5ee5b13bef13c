/*
 * Turns the installer's box requests into modal Qt message boxes that show their text as plain
 * text, and its log lines into standard-error output prefixed with "zaq: ".
 */
#include "AddonInstallerBox.h"

#include <QMessageBox>

#include <cstdio>

namespace {

// Information, and any value outside the enum, fall through to the Information icon.
QMessageBox::Icon BoxIconOf(CAddonInstaller::BoxIcon icon)
{
    switch (icon) {
    case CAddonInstaller::BoxIcon::Question:
        return QMessageBox::Question;
    case CAddonInstaller::BoxIcon::Warning:
        return QMessageBox::Warning;
    case CAddonInstaller::BoxIcon::Error:
        return QMessageBox::Critical;
    case CAddonInstaller::BoxIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

bool ShowAddonInstallerBox(const QString& text, const QString& title, CAddonInstaller::BoxIcon icon)
{
    const bool question = icon == CAddonInstaller::BoxIcon::Question;
    QMessageBox box(BoxIconOf(icon), title, text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Only a Yes click answers true, so an OK box always answers false.
    return box.exec() == QMessageBox::Yes;
}

void LogAddonInstallerLine(const QString& line)
{
    std::fprintf(stderr, "zaq: %s\n", line.toLocal8Bit().constData());
}
