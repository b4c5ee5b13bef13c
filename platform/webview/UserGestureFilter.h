#pragma once

#include <QElapsedTimer>
#include <QObject>

// Watches a view and its inner widgets for the user's clicks and key presses, so that a navigation the page reports
// as a clicked link can be told from one a script started. User-interface thread only.
class CUserGestureFilter : public QObject
{
public:
    // Watches `view` and every widget that appears inside it.
    explicit CUserGestureFilter(QObject* view);

    // Whether the user clicked or pressed a key in the view within the last moments.
    bool Recent() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* object);

    QElapsedTimer m_lastGesture;
};
