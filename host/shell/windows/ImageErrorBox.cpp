/*
 * Shows a modal error box with no owner, after turning CRLF line ends into LF.
 */
#include "ImageErrorBox.h"

#include <QMessageBox>

void ShowImageErrorBox(const QString& text, const QString& caption)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox::critical(nullptr, caption, shown);
}
