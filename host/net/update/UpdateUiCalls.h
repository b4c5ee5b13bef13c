#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs the update thread's boxes and dialogs on the user-interface thread while the update thread waits for their
// answer. Cancel() releases a waiting update thread at once with false and closes the window it waits for, so that
// stopping the update never waits for the user.
class CUpdateUiCalls
{
public:
    CUpdateUiCalls();
    ~CUpdateUiCalls();
    CUpdateUiCalls(const CUpdateUiCalls&) = delete;
    CUpdateUiCalls& operator=(const CUpdateUiCalls&) = delete;

    // Called on the update thread. `show` runs on the user-interface thread with a slot for the window it opens and
    // answers the user's choice. False without showing anything once Cancel() was called.
    bool Run(std::function<bool(QPointer<QWidget>& window)> show);
    // Any thread.
    void Cancel();
    // Lets calls run again, for the next check.
    void Reset();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
