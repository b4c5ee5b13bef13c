#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// How the SMS windows tell the user something: a message box, or an error balloon at a control (a tool tip there).
// Tests put their own in place.
struct SmsPrompts
{
    std::function<void(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon)>
        messageBox;
    std::function<void(QWidget* control, const QString& text)> balloon;
};

SmsPrompts& GetSmsPrompts();
// Back to the real message box and balloon.
void ResetSmsPrompts();
