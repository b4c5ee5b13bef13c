#pragma once

#include "LogSink.h"
#include "WndWarnings.h"

#include "Dialog.h"

#include <QStringList>

class QCheckBox;
class QPlainTextEdit;

// The log window (dialog 6002): shows the lines the log sink hands it, as its level rules allow, and passes the
// warnings for the user on to the warnings window, which it owns. Lines reach it from its creation until its window
// is destroyed. Hidden rather than closed by its Close button. User-interface thread only.
class CWndLogWindow : public CDialog, public ILogView
{
    Q_OBJECT

public:
    static constexpr UINT IDD = 6002;
    static constexpr UINT IDC_LOG_TEXT = 6000;
    static constexpr UINT IDC_VERBOSE = 1010;
    static constexpr UINT IDC_CLEAR = 1065;
    static constexpr UINT IDC_UPTIME = 1085;
    static constexpr int kMaxLines = 10000;

    explicit CWndLogWindow(bool debugFlag);
    ~CWndLogWindow() override;

    // Creates the modeless window, hidden, with the warnings window; a null parent puts it on the desktop.
    BOOL Create(CWnd* parent = nullptr);

    // The log sink under the log window's name: hands a line to the log window, or drops it while none exists.
    static void WriteLog(const QString& tag, const QString& text, int level) { CLogSink::WriteLog(tag, text, level); }

    void ShowLine(const LogLine& line) override;

    QString LogText() const;
    bool IsVerbose() const;
    void SetVerbose(bool verbose);
    void LogUptime();

    CWndWarnings* Warnings() { return &m_wndWarnings; }

Q_SIGNALS:
    // A line for the warnings list: the bare text of a level -2 line, the formatted line of a level -1 line.
    void warningAdded(const QString& text);

protected:
    void DoDataExchange(CDataExchange* dataExchange) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void showEvent(QShowEvent* event) override;

private:
    void AppendToLog(const QString& line);
    void AppendPendingLines() const;

    bool m_bDebug;
    QPlainTextEdit* m_pLogText = nullptr;
    // The lines for the text box while the window is hidden, appended in one go when it is shown or its text is read:
    // laying out every line of a window nobody looks at would slow the start-up down.
    mutable QStringList m_pendingLines;
    QCheckBox* m_pVerbose = nullptr;
    CWndWarnings m_wndWarnings;
};

// The program's log window: from the start of the core start-up to the end of shutdown.
extern CWndLogWindow* g_pLogWindow;
