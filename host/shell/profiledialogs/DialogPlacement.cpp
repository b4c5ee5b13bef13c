/*
 * Helpers shared by the start-up dialogs. One fixes a dialog's size and centres it over its parent
 * or the primary screen; the other builds OK and Cancel from template entries at the bottom right.
 */
#include "DialogPlacement.h"

#include "Button.h"
#include "TemplateControls.h"
#include "Wnd.h"

#include <QGuiApplication>
#include <QScreen>

void PlaceStartupDialog(CWnd& dialog)
{
    dialog.setFixedSize(dialog.size());
    const QWidget* parent = dialog.parentWidget();
    QRect area;
    if (parent != nullptr)
        area = parent->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With no parent and no primary screen the area stays invalid and the dialog is left where it
    // is.
    if (area.isValid())
        dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

void AddOkCancelButtons(CWnd& dialog, const QString& okText, int width, int height)
{
    // For a 320 by 206 dialog, top is 206 − 10 − 23 = 173. OK is at x 320 − 2 × 85 = 150 and
    // Cancel at 320 − 10 − 75 = 235, leaving 10 between them.
    const int top = height - kDialogMargin - kDialogButtonHeight;
    const TemplateControl buttons[] = {
        {IDOK, ControlClass::PushButton, okText,
         QRect(width - 2 * (kDialogMargin + kDialogButtonWidth), top, kDialogButtonWidth, kDialogButtonHeight),
         BS_DEFPUSHBUTTON},
        {IDCANCEL, ControlClass::PushButton, QStringLiteral("&Anuluj"),
         QRect(width - kDialogMargin - kDialogButtonWidth, top, kDialogButtonWidth, kDialogButtonHeight)},
    };
    CreateTemplateControls(dialog, buttons);
}
