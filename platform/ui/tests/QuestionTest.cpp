// The questions of the window layer, a modal dialog and the yes/no box: only the user's yes accepts. Closing the
// window, the program's exit ending the event loop the question waits in, and a question asked once the exit has begun
// (which shows nothing) are no yes.
#include "Dialog.h"
#include "YesNoBox.h"
#include "ProgramExit.h"
#include "TemplateControls.h"
#include "TestModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr UINT kQuestionTemplateId = 5002;
constexpr int kQuestionWaitMs = 10000;
constexpr int kLookMs = 10;

void RegisterQuestionTemplate()
{
    DialogTemplate dialog;
    dialog.size = QSize(200, 80);
    dialog.caption = QStringLiteral("Pytanie");
    dialog.controls = {{IDOK, ControlClass::PushButton, QStringLiteral("Tak"), QRect(20, 40, 70, 24)},
                       {IDCANCEL, ControlClass::PushButton, QStringLiteral("Nie"), QRect(110, 40, 70, 24)}};
    RegisterDialogTemplate(TestModule(), kQuestionTemplateId, dialog);
}

enum class EEnding
{
    Yes,
    Close,
    ProgramExit,
    AskedDuringExit,
};

const char* Name(EEnding ending)
{
    switch (ending) {
    case EEnding::Yes:
        return "the yes button";
    case EEnding::Close:
        return "closing the window";
    case EEnding::ProgramExit:
        return "the program's exit";
    case EEnding::AskedDuringExit:
        return "asked during the exit";
    }
    return "";
}

struct Question
{
    const char* name;
    // Asks and answers whether the question was accepted.
    std::function<bool()> ask;
    // Clicks the yes button of the open question.
    std::function<void(QWidget& window)> clickYes;
};

// Ends the question once its window is open, as `ending` says; a question that does not open within the bound is
// ended by the guard.
class QuestionRun
{
public:
    explicit QuestionRun(const Question& question) : m_question(question) {}

    bool Run(EEnding ending)
    {
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] { EndWhenOpen(ending); });
        look.start(kLookMs);
        m_deadline.start();
        if (ending == EEnding::AskedDuringExit) {
            const CProgramExit exiting;
            return m_question.ask();
        }
        if (ending != EEnding::ProgramExit)
            return m_question.ask();
        // The program's own way: the question waits inside the application's event loop, which the exit ends.
        bool accepted = false;
        QTimer::singleShot(0, &look, [&] { accepted = m_question.ask(); });
        QApplication::exec();
        return accepted;
    }

    bool shown = false;
    bool timedOut = false;

private:
    void EndWhenOpen(EEnding ending)
    {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr) {
            if (m_deadline.elapsed() > kQuestionWaitMs && !std::exchange(timedOut, true))
                QCoreApplication::exit(0);
            return;
        }
        if (std::exchange(shown, true))
            return;
        switch (ending) {
        case EEnding::Yes:
            m_question.clickYes(*window);
            break;
        case EEnding::ProgramExit:
            QCoreApplication::exit(0);
            break;
        case EEnding::Close:
        case EEnding::AskedDuringExit:
            window->close();
            break;
        }
    }

    const Question& m_question;
    QElapsedTimer m_deadline;
};

} // namespace

TEST(Questions, OnlyTheUsersYesAccepts)
{
    RegisterQuestionTemplate();
    const Question questions[] = {
        {"a modal dialog",
         [] {
             CDialog dialog(kQuestionTemplateId);
             dialog.SetTemplateModule(TestModule());
             return dialog.DoModal() == IDOK;
         },
         [](QWidget& window) {
             qobject_cast<QAbstractButton*>(dynamic_cast<CWnd&>(window).GetDlgItem(IDOK))->click();
         }},
        {"the yes/no box", [] { return AskYesNo(nullptr, QStringLiteral("Pytanie"), QStringLiteral("Usunąć?")); },
         [](QWidget& window) { static_cast<QMessageBox&>(window).button(QMessageBox::Yes)->click(); }},
    };
    for (const Question& question : questions)
        for (const EEnding ending : {EEnding::Yes, EEnding::Close, EEnding::ProgramExit, EEnding::AskedDuringExit}) {
            SCOPED_TRACE(std::string(question.name) + ", " + Name(ending));
            QuestionRun run(question);
            EXPECT_EQ(run.Run(ending), ending == EEnding::Yes);
            EXPECT_EQ(run.shown, ending != EEnding::AskedDuringExit);
            EXPECT_FALSE(run.timedOut) << "the question never opened";
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
}
