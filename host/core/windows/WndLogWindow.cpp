/*
 * Builds the log dialog, attaches it to the log sink for its whole life and filters each line the
 * sink hands it. Level -2 lines go only to the warnings window as bare text, level -1 lines go
 * there formatted and into the log too, and others go only into the log. The warnings window is
 * made in the constructor and destroyed with the dialog.
 */
#include "WndLogWindow.h"

#include "LogFormat.h"
#include "WndWarnings.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <ctime>

CWndLogWindow* g_pLogWindow = nullptr;

namespace {

constexpr int kLevelUserError = -2;
constexpr int kLevelUserWarning = -1;

// Started when the program is loaded: the program's uptime counts from here.
const QElapsedTimer& ProgramClock()
{
    // First touched by s_programClockStarted during static initialisation, so uptime counts from
    // program load rather than from the first Uptime click.
    static const QElapsedTimer s_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    return s_clock;
}
[[maybe_unused]] const bool s_programClockStarted = ProgramClock().isValid();

qint64 SystemUptimeSeconds()
{
    timespec now{};
    // CLOCK_BOOTTIME includes time spent suspended; only whole seconds are kept.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec;
}

QPushButton* AddButton(QHBoxLayout* row, const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    // Without this a focused button would become the dialog's default and take the Enter key.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

CWndLogWindow::CWndLogWindow(bool debugFlag, QWidget* parent)
    : QDialog(parent), m_bDebug(debugFlag), m_pLogText(new QPlainTextEdit), m_pVerbose(new QCheckBox)
{
    setWindowTitle(LogFormat::WindowTitle(__DATE__, __TIME__));
    resize(640, 400);

    m_pLogText->setObjectName(QStringLiteral("logText"));
    m_pLogText->setReadOnly(true);
    // Once kMaxLines (10000) is reached, the oldest lines drop off the top.
    m_pLogText->setMaximumBlockCount(kMaxLines);
    m_pLogText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pVerbose->setObjectName(QStringLiteral("debugMessages"));
    m_pVerbose->setText(QStringLiteral("Debug messages"));
    m_pVerbose->setChecked(m_bDebug);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pVerbose);
    buttons->addStretch();
    connect(AddButton(buttons, QStringLiteral("Uptime"), "uptime"), &QPushButton::clicked, this,
            &CWndLogWindow::LogUptime);
    connect(AddButton(buttons, QStringLiteral("&Clear"), "clear"), &QPushButton::clicked, m_pLogText,
            &QPlainTextEdit::clear);
    connect(AddButton(buttons, QStringLiteral("&Close"), "close"), &QPushButton::clicked, this, &QWidget::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pLogText);
    layout->addLayout(buttons);

    m_pWarnings = std::make_unique<CWndWarnings>();
    m_pWarnings->Create(nullptr);
    connect(this, &CWndLogWindow::warningAdded, this, [this](const QString& text) { m_pWarnings->AddWarning(text); });

    // Attached last, so no line is handed over before the text box and warnings window exist.
    CLogSink::Attach(this);
}

CWndLogWindow::~CWndLogWindow()
{
    // Detached before the warnings window is destroyed, so no line can reach it afterwards.
    CLogSink::Detach(this);
    m_pWarnings->DestroyWindow();
}

void CWndLogWindow::ShowLine(const LogLine& line)
{
    // Filtering comes first: a hidden line yields neither a warning nor log text.
    if (!LogFormat::IsShown(line.level, m_pVerbose->isChecked(), m_bDebug))
        return;
    const QString formatted = LogFormat::FormatLine(QTime::currentTime(), line.tag, line.text);
    // A level -2 line never reaches the log text.
    if (line.level == kLevelUserError) {
        Q_EMIT warningAdded(line.text);
        return;
    }
    if (line.level == kLevelUserWarning)
        Q_EMIT warningAdded(formatted);
    AppendToLog(formatted);
}

void CWndLogWindow::AppendToLog(const QString& line)
{
    m_pLogText->appendPlainText(line);
    // Keeps the newest line in view after each append.
    m_pLogText->verticalScrollBar()->setValue(m_pLogText->verticalScrollBar()->maximum());
}

QString CWndLogWindow::LogText() const
{
    return m_pLogText->toPlainText();
}

bool CWndLogWindow::IsVerbose() const
{
    return m_pVerbose->isChecked();
}

void CWndLogWindow::SetVerbose(bool verbose)
{
    m_pVerbose->setChecked(verbose);
}

void CWndLogWindow::LogUptime()
{
    // Milliseconds become whole seconds, e.g. 125400 gives 125; the line goes through the sink at
    // level 0 like any other.
    WriteLog(QStringLiteral("TIME"), LogFormat::FormatUptime(ProgramClock().elapsed() / 1000, SystemUptimeSeconds()),
             0);
}
