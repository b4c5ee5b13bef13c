/*
 * Holds one process-wide, replaceable set of prompt functions: a modal message box and a tooltip
 * balloon. GetSmsPrompts returns the shared instance, whose entries callers may overwrite, and
 * ResetSmsPrompts puts the real ones back.
 */
#include "SmsPrompts.h"

#include <QToolTip>
#include <QWidget>

namespace {

SmsPrompts RealPrompts()
{
    SmsPrompts prompts;
    prompts.messageBox = [](QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    };
    prompts.balloon = [](QWidget* control, const QString& text) {
        // The balloon is placed at the bottom centre of the control, in global coordinates.
        QToolTip::showText(control->mapToGlobal(QPoint(control->width() / 2, control->height())), text, control);
    };
    return prompts;
}

} // namespace

SmsPrompts& GetSmsPrompts()
{
    // Built with the real prompts on the first call.
    static SmsPrompts s_prompts = RealPrompts();
    return s_prompts;
}

void ResetSmsPrompts()
{
    GetSmsPrompts() = RealPrompts();
}
