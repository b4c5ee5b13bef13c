#pragma once

#include "LogSink.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QPlainTextEdit;
class CWndWarnings;

// The log window (dialog 6002): shows the lines the log sink hands it, as its level rules allow, and passes the
// warnings for the user on to the warnings window, which it owns. Hidden rather than closed by its Close button.
class CWndLogWindow : public QDialog, public ILogView
{
    Q_OBJECT

public:
    static constexpr int kMaxLines = 10000;

    explicit CWndLogWindow(bool debugFlag, QWidget* parent = nullptr);
    ~CWndLogWindow() override;

    // The sink the Parts name: hands a line to the log window, or drops it while none exists.
    static void WriteLog(const QString& tag, const QString& text, int level) { CLogSink::WriteLog(tag, text, level); }

    void ShowLine(const LogLine& line) override;

    QString LogText() const;
    bool IsVerbose() const;
    void SetVerbose(bool verbose);
    void LogUptime();

    CWndWarnings* Warnings() const { return m_pWarnings.get(); }

Q_SIGNALS:
    // A line for the warnings list: the bare text of a level -2 line, the formatted line of a level -1 line.
    void warningAdded(const QString& text);

private:
    void AppendToLog(const QString& line);

    bool m_bDebug;
    QPlainTextEdit* m_pLogText;
    QCheckBox* m_pVerbose;
    std::unique_ptr<CWndWarnings> m_pWarnings;
};

// The program's log window: from the start of the core start-up to the end of shutdown.
extern CWndLogWindow* g_pLogWindow;
