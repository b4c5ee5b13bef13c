/*
 * Asks a modal yes/no question over plain text; once the program's exit has begun it answers false
 * without showing a box.
 */
#include "YesNoBox.h"

#include "ProgramExit.h"

#include <QMessageBox>

bool AskYesNo(QWidget* parent, const QString& title, const QString& text)
{
    if (CProgramExit::Begun())
        return false;
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}
