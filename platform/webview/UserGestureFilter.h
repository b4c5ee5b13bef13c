#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

class QWidget;

// Watches a view and its inner widgets for the user's clicks and key presses, so that a navigation the page reports
// as a clicked link can be told from one a script started. User-interface thread only.
class CUserGestureFilter : public QObject
{
public:
    enum class Gesture
    {
        None,
        Click,   // a mouse button released at LastClick()
        KeyPress // a key pressed, which acts on the focused element
    };

    // Watches `view` and every widget that appears inside it.
    explicit CUserGestureFilter(QWidget* view);

    // The user's gesture in the view within the last moments, if any.
    Gesture Recent() const;
    // Where the last click was, in the view's coordinates.
    QPoint LastClick() const { return m_lastClick; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* object);

    QWidget* m_pView;
    QElapsedTimer m_lastGesture;
    Gesture m_gesture = Gesture::None;
    QPoint m_lastClick;
};
