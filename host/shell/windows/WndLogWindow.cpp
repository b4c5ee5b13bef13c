/*
 * Runs the log window, a resizable dialog built from a template in code. It holds the log text, a
 * debug check box, and Uptime, Clear and Close buttons. Once OnInitDialog has attached the window
 * to the log sink, every line reaches ShowLine and is filtered by level. User errors go only to
 * the owned warnings window, through the warningAdded signal. User warnings go there and into the
 * log as well. Log lines wait in m_pendingLines while the window is hidden and are flushed when it
 * shows, when its text is read, when kMaxLines are waiting, and on destruction.
 */
#include "WndLogWindow.h"

#include "LogFormat.h"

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
    // The clock starts on the first call, and the static keeps that start for every later call.
    static const QElapsedTimer s_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    return s_clock;
}
// Calling the clock during static initialisation makes the uptime count from program load, not
// from the first Uptime click.
[[maybe_unused]] const bool s_programClockStarted = ProgramClock().isValid();

qint64 SystemUptimeSeconds()
{
    timespec now{};
    // CLOCK_BOOTTIME also counts time spent suspended; only whole seconds are used.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec;
}

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// The log above, the check box and the buttons in a row below it.
void LayOut(CWnd& window)
{
    auto* logText = qobject_cast<QPlainTextEdit*>(window.GetDlgItem(CWndLogWindow::IDC_LOG_TEXT));
    // Once the text box holds 10000 lines, it drops the oldest lines from the top.
    logText->setMaximumBlockCount(CWndLogWindow::kMaxLines);
    logText->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(window.GetDlgItem(CWndLogWindow::IDC_VERBOSE));
    buttons->addStretch();
    // The order here is the order of the buttons, right of the stretch.
    for (const UINT id : {UINT(CWndLogWindow::IDC_UPTIME), UINT(CWndLogWindow::IDC_CLEAR), UINT(IDOK)})
        buttons->addWidget(window.GetDlgItem(id));

    // The layout places and resizes every control with the window, which is why the template
    // rectangles are empty.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(logText);
    layout->addLayout(buttons);
}

DialogTemplate Template()
{
    using enum ControlClass;
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Log"),
            .createControls = LayOut,
            .controls = {
                {CWndLogWindow::IDC_LOG_TEXT, TextEdit, {}, QRect(), ES_READONLY},
                {CWndLogWindow::IDC_VERBOSE, CheckBox, QStringLiteral("Debug messages"), QRect()},
                {CWndLogWindow::IDC_UPTIME, PushButton, QStringLiteral("Uptime"), QRect()},
                {CWndLogWindow::IDC_CLEAR, PushButton, QStringLiteral("&Clear"), QRect()},
                {IDOK, PushButton, QStringLiteral("&Close"), QRect()},
            }};
}

} // namespace

CWndLogWindow::CWndLogWindow(bool debugFlag) : CDialog(IDD), m_bDebug(debugFlag)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    // Warnings reach the owned warnings window only through this connection.
    connect(this, &CWndLogWindow::warningAdded, this, [this](const QString& text) { m_wndWarnings.AddWarning(text); });
}

CWndLogWindow::~CWndLogWindow()
{
    // Destroying the window here runs OnDestroy, which detaches from the log sink, while the
    // members still exist.
    DestroyWindow();
}

BOOL CWndLogWindow::Create(CWnd* parent)
{
    return CDialog::Create(IDD, parent);
}

void CWndLogWindow::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    // The controls are looked up here. Until then both pointers are null, so ShowLine drops lines
    // and the verbose state reads false.
    m_pLogText = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_LOG_TEXT));
    m_pVerbose = qobject_cast<QCheckBox*>(GetDlgItem(IDC_VERBOSE));
}

BOOL CWndLogWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LogFormat::WindowTitle(__DATE__, __TIME__));
    if (m_bDebug)
        m_pVerbose->setChecked(true);
    // The warnings window gets no parent and becomes a top-level window of its own.
    m_wndWarnings.Create(nullptr);
    // The window attaches to the log sink only after its controls exist.
    CLogSink::Attach(this);
    return TRUE;
}

void CWndLogWindow::OnOK()
{
    // Close only hides the window; it and its buffered lines stay alive.
    ShowWindow(SW_HIDE);
}

BOOL CWndLogWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_CLEAR:
        // The waiting lines are dropped as well, so a cleared log does not refill with older lines
        // later.
        m_pendingLines.clear();
        m_pLogText->clear();
        return TRUE;
    case IDC_UPTIME:
        LogUptime();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CWndLogWindow::OnDestroy()
{
    // Detaching first stops new lines during teardown. The waiting lines are then written into the
    // text box before it is destroyed.
    CLogSink::Detach(this);
    AppendPendingLines();
    CDialog::OnDestroy();
    m_wndWarnings.DestroyWindow();
}

void CWndLogWindow::ShowLine(const LogLine& line)
{
    if (m_pLogText == nullptr)
        return;
    // Whether a line shows depends on its level, the check box and the debug flag given at
    // construction.
    if (!LogFormat::IsShown(line.level, IsVerbose(), m_bDebug))
        return;
    // The line is formatted first, so a user warning carries the time and tag in both the log and
    // the warnings list.
    const QString formatted = LogFormat::FormatLine(QTime::currentTime(), line.tag, line.text);
    // A user error goes to the warnings window as bare text and never into the log.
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
    m_pendingLines << line;
    if (isVisible() || m_pendingLines.size() >= kMaxLines)
        AppendPendingLines();
}

// The method is const so that LogText can flush; the buffer is mutable for this reason.
void CWndLogWindow::AppendPendingLines() const
{
    if (m_pendingLines.isEmpty() || m_pLogText == nullptr)
        return;
    // One joined append costs a single layout instead of one per line. The view then scrolls to
    // the newest line.
    m_pLogText->appendPlainText(m_pendingLines.join(u'\n'));
    m_pendingLines.clear();
    m_pLogText->verticalScrollBar()->setValue(m_pLogText->verticalScrollBar()->maximum());
}

void CWndLogWindow::showEvent(QShowEvent* event)
{
    // Lines are flushed before showing, so the first paint already has them.
    AppendPendingLines();
    CDialog::showEvent(event);
}

QString CWndLogWindow::LogText() const
{
    // The flush makes the returned text include lines still waiting in the buffer.
    AppendPendingLines();
    return m_pLogText != nullptr ? m_pLogText->toPlainText() : QString();
}

bool CWndLogWindow::IsVerbose() const
{
    return m_pVerbose != nullptr && m_pVerbose->isChecked();
}

void CWndLogWindow::SetVerbose(bool verbose)
{
    if (m_pVerbose != nullptr)
        m_pVerbose->setChecked(verbose);
}

void CWndLogWindow::LogUptime()
{
    // The program's uptime comes from milliseconds since load divided by 1000. It is logged at
    // level 0 through the sink, like any other line.
    WriteLog(QStringLiteral("TIME"), LogFormat::FormatUptime(ProgramClock().elapsed() / 1000, SystemUptimeSeconds()),
             0);
}
