#pragma once

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

// Turns the wheel one notch down over the middle of the widget, as the window system does.
inline void TurnWheelDown(QWidget* widget)
{
    const QPoint centre = widget->rect().center();
    QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Sent through notify, as QTest sends mouse input, it stays spontaneous and goes on to the parents if ignored.
    qApp->notify(widget, &wheel);
}
