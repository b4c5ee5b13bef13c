// Every test program's application watches its modal windows: a dialog or pop-up menu that stays open
// kModalDeadlineMs (or ZAQ_TEST_MODAL_DEADLINE_MS) fails the running test with its name and is closed. A test answers
// its dialogs through the scripted hooks or from a timer inside the dialog's loop; when that answer misses, the
// dialog's loop would otherwise wait for ever and the test with it.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

constexpr int kModalDeadlineMs = 60000;
constexpr int kLookMs = 250;

int ModalDeadlineMs()
{
    bool given = false;
    const int deadline = qEnvironmentVariableIntValue("ZAQ_TEST_MODAL_DEADLINE_MS", &given);
    return given && deadline > 0 ? deadline : kModalDeadlineMs;
}

std::string ClassName(const QWidget& widget)
{
    const char* mangled = typeid(widget).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                               &std::free);
    return status == 0 ? readable.get() : mangled;
}

std::string CurrentTest()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return test != nullptr ? std::string(test->test_suite_name()) + '.' + test->name() : std::string();
}

void CloseUnanswered(QWidget& window)
{
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        dialog->reject();
    else
        window.close();
}

// The modal window on top, the test that saw it come and how long it has been open.
class ModalWatch
{
public:
    void Look()
    {
        QWidget* top = QApplication::activePopupWidget();
        if (top == nullptr)
            top = QApplication::activeModalWidget();
        const std::string test = CurrentTest();
        if (top != m_watched || test != m_test) {
            m_watched = top;
            m_test = test;
            m_open.start();
            return;
        }
        if (m_watched == nullptr || m_open.elapsed() < m_deadlineMs)
            return;
        ADD_FAILURE() << "the modal window \"" << m_watched->windowTitle().toStdString() << "\" ("
                      << ClassName(*m_watched) << ") waited " << m_deadlineMs << " ms for an answer that never came; "
                      << "it is closed now";
        m_open.start();
        CloseUnanswered(*m_watched);
    }

private:
    const int m_deadlineMs = ModalDeadlineMs();
    QPointer<QWidget> m_watched;
    std::string m_test;
    QElapsedTimer m_open;
};

void WatchModalWindows()
{
    QCoreApplication* application = QCoreApplication::instance();
    auto* timer = new QTimer(application);
    QObject::connect(timer, &QTimer::timeout, timer, [watch = std::make_shared<ModalWatch>(), application] {
        if (application->inherits("QApplication"))
            watch->Look();
    });
    timer->start(kLookMs);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchModalWindows)
