/*
 * Implements the crash window as a template-built dialog that also serves as the ICrashDumpView
 * the job calls from its worker thread. Every view call is posted with a queued invokeMethod, so
 * widgets are changed only on the window's thread. AskConsent blocks the worker on a promise held
 * in m_answer under m_answerLock. Answer fulfils that promise at most once, whether from a button,
 * Enter, the preset answer, the end of DoModal or the destructor. Finished enables OK, and OK is
 * the only way out, since OnCancel does nothing.
 */
#include "WndCrashDump.h"

#include "Button.h"
#include "Resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTextWidth = 380;
constexpr int kProgressSteps = 1000;
// Control ID of the apology paragraph, used only in this file.
constexpr UINT kApology = 0xFFFF;

// The lines one below the other, the buttons at the right; the window takes the size they need.
void LayOut(CWnd& window)
{
    // Expects the controls listed in Template to exist already, since each is looked up and used
    // without a null check.
    auto* progress = qobject_cast<QProgressBar*>(window.GetDlgItem(CWndCrashDump::IDC_PROGRESS));
    progress->setRange(0, kProgressSteps);
    progress->setValue(0);
    progress->setTextVisible(false);
    // Fixing the width of the two long paragraphs makes them, rather than the window, decide how
    // wide the text runs.
    for (const UINT paragraph : {kApology, UINT(CWndCrashDump::IDC_QUESTION)})
        window.GetDlgItem(paragraph)->setFixedWidth(kTextWidth);

    auto* answers = new QHBoxLayout;
    answers->addStretch();
    answers->addWidget(window.GetDlgItem(CWndCrashDump::IDC_SEND));
    answers->addWidget(window.GetDlgItem(CWndCrashDump::IDC_DONT_SEND));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(window.GetDlgItem(IDOK));

    auto* layout = new QVBoxLayout(&window);
    for (const UINT line : {kApology, UINT(CWndCrashDump::IDC_STATUS), UINT(CWndCrashDump::IDC_PROGRESS),
                            UINT(CWndCrashDump::IDC_QUESTION)})
        layout->addWidget(window.GetDlgItem(line));
    layout->addLayout(answers);
    layout->addLayout(buttons);
    // SetFixedSize makes the window take the layout's size hint, so its size follows as the
    // question rows are hidden and shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The window's lines; LayOut places them.
DialogTemplate Template()
{
    using enum ControlClass;
    return {
        .caption = QStringLiteral("Błąd programu"),
        .createControls = LayOut,
        .controls = {
            {kApology, Paragraph,
             QStringLiteral("Przykro mi to pisać, ale Twój komunikator wywinął orła. Program stworzy zrzut pamięci "
                            "procesu i skompresuje go, a potem zapyta Cię, czy wysłać go do autora. Po prostu "
                            "poczekaj chwilę na to pytanie, wypij kawę czy coś. ;)"),
             QRect()},
            {CWndCrashDump::IDC_STATUS, Label, QStringLiteral("Creating memory dump..."), QRect()},
            {CWndCrashDump::IDC_PROGRESS, ProgressBar, {}, QRect()},
            {CWndCrashDump::IDC_QUESTION, Paragraph,
             QStringLiteral("Czy wysłać raport do autora? Zrzut pamięci może zawierać hasła i treść Twoich rozmów."),
             QRect()},
            {CWndCrashDump::IDC_SEND, PushButton, QStringLiteral("Wyślij"), QRect()},
            {CWndCrashDump::IDC_DONT_SEND, PushButton, QStringLiteral("Nie wysyłaj"), QRect(), BS_DEFPUSHBUTTON},
            {IDOK, PushButton, QStringLiteral("OK"), QRect(), WS_DISABLED},
        }};
}

} // namespace

CWndCrashDump::CWndCrashDump(std::optional<bool> presetAnswer) : CDialog(IDD), m_presetAnswer(presetAnswer)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndCrashDump::~CWndCrashDump()
{
    // Answers a still-open question, so the worker's get() returns false instead of meeting a
    // promise destroyed without a value.
    Answer(false);
}

BOOL CWndCrashDump::Create()
{
    return CDialog::Create(IDD, nullptr);
}

INT_PTR CWndCrashDump::DoModal()
{
    const INT_PTR result = CDialog::DoModal();
    Answer(false);
    return result;
}

void CWndCrashDump::SetStatus(const QString& text)
{
    // The text is captured by value because the caller's reference may be gone by the time the
    // queued call runs.
    QMetaObject::invokeMethod(
        this, [this, text] { m_pStatus->setText(text); }, Qt::QueuedConnection);
}

void CWndCrashDump::SetProgressRange(int minimum, int maximum)
{
    QMetaObject::invokeMethod(
        this, [this, minimum, maximum] { m_pProgress->setRange(minimum, maximum); }, Qt::QueuedConnection);
}

void CWndCrashDump::SetProgress(int position)
{
    QMetaObject::invokeMethod(
        this, [this, position] { m_pProgress->setValue(position); }, Qt::QueuedConnection);
}

bool CWndCrashDump::AskConsent()
{
    std::future<bool> answer;
    {
        std::lock_guard guard(m_answerLock);
        // The promise exists before the question is posted, so an answer given as soon as the
        // question shows finds it.
        m_answer.emplace();
        answer = m_answer->get_future();
    }
    QMetaObject::invokeMethod(
        this, [this] { AskQuestion(); }, Qt::QueuedConnection);
    // The worker blocks here until Answer sets the value.
    return answer.get();
}

void CWndCrashDump::Finished()
{
    QMetaObject::invokeMethod(
        this, [this] { EnableOk(); }, Qt::QueuedConnection);
}

void CWndCrashDump::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    m_pStatus = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS));
    m_pProgress = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS));
    m_pDontSend = qobject_cast<QPushButton*>(GetDlgItem(IDC_DONT_SEND));
    m_pOk = qobject_cast<QPushButton*>(GetDlgItem(IDOK));
    ShowQuestion(false);
}

void CWndCrashDump::OnOK()
{
    if (m_bFinished) {
        CDialog::OnOK();
        return;
    }
    // Enter while the question waits gives the default answer.
    if (m_pDontSend->isVisible())
        Answer(false);
}

void CWndCrashDump::OnCancel() {}

BOOL CWndCrashDump::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word carries the control ID.
    switch (LOWORD(wParam)) {
    case IDC_SEND:
        Answer(true);
        return TRUE;
    case IDC_DONT_SEND:
        Answer(false);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CWndCrashDump::ShowQuestion(bool show)
{
    for (const UINT id : {IDC_QUESTION, IDC_SEND, IDC_DONT_SEND})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(show);
}

void CWndCrashDump::AskQuestion()
{
    if (m_presetAnswer) {
        // With a preset answer the question is never shown; Answer clears the pending promise.
        Answer(*m_presetAnswer);
        return;
    }
    ShowQuestion(true);
    m_pDontSend->setFocus();
}

void CWndCrashDump::Answer(bool send)
{
    // The lock plus the emptiness check make any second Answer a no-op, e.g. the one in DoModal
    // after a button was pressed.
    std::lock_guard guard(m_answerLock);
    if (!m_answer)
        return;
    m_answer->set_value(send);
    m_answer.reset();
    ShowQuestion(false);
}

void CWndCrashDump::EnableOk()
{
    m_bFinished = true;
    m_pOk->setEnabled(true);
    m_pOk->setDefault(true);
    m_pOk->setFocus();
    // With a preset answer nobody presses OK, so the dialog ends itself. m_bFinished is already
    // set, so OnOK takes the closing branch.
    if (m_presetAnswer)
        OnOK();
}
