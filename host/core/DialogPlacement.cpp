/*
 * Pins a start-up dialog at its current size and centres it over its parent's frame, or over the
 * primary screen's available area when it has no parent.
 */
#include "DialogPlacement.h"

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
    // With no parent and no screen the rectangle stays empty, and the dialog is left where it is.
    if (area.isValid())
        dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}
