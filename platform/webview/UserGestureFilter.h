#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>

#include <deque>

class QWidget;

// Watches a view and its inner widgets for the user's clicks and key presses, so that a navigation the page reports
// as a clicked link can be told from one a script started. User-interface thread only.
class CUserGestureFilter : public QObject
{
public:
    // What the user did in the view within the last moments.
    struct Gestures
    {
        QList<QPoint> clicks; // where mouse buttons were released, in the view's coordinates, oldest first
        bool keyPressed = false;
    };

    // Watches `view` and every widget that appears inside it.
    explicit CUserGestureFilter(QWidget* view);

    Gestures Recent() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Click
    {
        qint64 time;
        QPoint position;
    };

    void Watch(QObject* object);
    void ForgetOldClicks();

    QWidget* m_pView;
    QElapsedTimer m_clock;
    std::deque<Click> m_clicks;
    qint64 m_lastKeyPress = -1;
};
