#include "WndCrashDump.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTextWidth = 380;

} // namespace

CWndCrashDump::CWndCrashDump(std::optional<bool> presetAnswer, QWidget* parent)
    : QDialog(parent), m_presetAnswer(presetAnswer)
{
    setWindowTitle(QStringLiteral("Błąd programu"));

    auto* apology = new QLabel(
        QStringLiteral("Przykro mi to pisać, ale Twój komunikator wywinął orła. Program stworzy zrzut pamięci "
                       "procesu i skompresuje go, a potem zapyta Cię, czy wysłać go do autora. Po prostu poczekaj "
                       "chwilę na to pytanie, wypij kawę czy coś. ;)"),
        this);
    apology->setWordWrap(true);
    apology->setFixedWidth(kTextWidth);

    m_status = new QLabel(QStringLiteral("Creating memory dump..."), this);
    m_status->setObjectName(QString::number(kStatusId));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::number(kProgressId));
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_question = new QWidget(this);
    auto* question = new QLabel(QStringLiteral("Czy wysłać raport do autora? Zrzut pamięci może zawierać hasła "
                                               "i treść Twoich rozmów."),
                                m_question);
    question->setWordWrap(true);
    m_send = new QPushButton(QStringLiteral("Wyślij"), m_question);
    m_dontSend = new QPushButton(QStringLiteral("Nie wysyłaj"), m_question);
    m_dontSend->setDefault(true);
    auto* questionLayout = new QVBoxLayout(m_question);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->addWidget(question);
    auto* answers = new QHBoxLayout;
    answers->addStretch();
    answers->addWidget(m_send);
    answers->addWidget(m_dontSend);
    questionLayout->addLayout(answers);
    m_question->hide();

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(apology);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_question);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_send, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(m_dontSend, &QPushButton::clicked, this, [this] { Answer(false); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

CWndCrashDump::~CWndCrashDump()
{
    Answer(false);
}

void CWndCrashDump::SetStatus(const QString& text)
{
    QMetaObject::invokeMethod(
        this, [this, text] { m_status->setText(text); }, Qt::QueuedConnection);
}

void CWndCrashDump::SetProgressRange(int minimum, int maximum)
{
    QMetaObject::invokeMethod(
        this, [this, minimum, maximum] { m_progress->setRange(minimum, maximum); }, Qt::QueuedConnection);
}

void CWndCrashDump::SetProgress(int position)
{
    QMetaObject::invokeMethod(
        this, [this, position] { m_progress->setValue(position); }, Qt::QueuedConnection);
}

bool CWndCrashDump::AskConsent()
{
    std::future<bool> answer;
    {
        std::lock_guard guard(m_answerLock);
        m_answer.emplace();
        answer = m_answer->get_future();
    }
    QMetaObject::invokeMethod(
        this, [this] { ShowQuestion(); }, Qt::QueuedConnection);
    return answer.get();
}

void CWndCrashDump::Finished()
{
    QMetaObject::invokeMethod(
        this, [this] { EnableOk(); }, Qt::QueuedConnection);
}

void CWndCrashDump::reject()
{
    if (m_finished)
        QDialog::reject();
}

void CWndCrashDump::ShowQuestion()
{
    if (m_presetAnswer) {
        Answer(*m_presetAnswer);
        return;
    }
    m_question->show();
    m_dontSend->setFocus();
}

void CWndCrashDump::Answer(bool send)
{
    std::lock_guard guard(m_answerLock);
    if (!m_answer)
        return;
    m_answer->set_value(send);
    m_answer.reset();
    m_question->hide();
}

void CWndCrashDump::EnableOk()
{
    m_finished = true;
    m_ok->setEnabled(true);
    m_ok->setDefault(true);
    m_ok->setFocus();
    if (m_presetAnswer)
        accept();
}
