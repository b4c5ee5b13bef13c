/*
 * ShowMessageBox calls the procedure SetMessageBoxProc last set, kept in a function-local static,
 * and shows a real modal QMessageBox only while that procedure is empty.
 */
#include "MessageBoxes.h"

namespace {

MessageBoxProc& Proc()
{
    static MessageBoxProc s_proc;
    return s_proc;
}

} // namespace

void ShowMessageBox(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon)
{
    if (Proc()) {
        Proc()(parent, text, title, icon);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void SetMessageBoxProc(MessageBoxProc proc)
{
    Proc() = std::move(proc);
}
