// zaq-crashreport: started by the crashed program's fatal-signal handler with "--crash-fd <n>"; writes, compresses
// and, when the user agrees, uploads the dump of that program (CCrashDumpJob), showing CWndCrashDump meanwhile.
// Without a display nobody can be asked: the dump is made and removed again, and nothing is sent.
//
// ZAQ_CRASHREPORT_TEST_ANSWER=send or =decline answers the question without asking (for tests); any other value,
// or none, leaves it to the user.
#include "CrashDumpJob.h"
#include "CrashUpload.h"
#include "WndCrashDump.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace {

class CConsoleView : public ICrashDumpView
{
public:
    explicit CConsoleView(std::optional<bool> presetAnswer) : m_presetAnswer(presetAnswer) {}

    void SetStatus(const QString& text) override
    {
        std::fprintf(stderr, "zaq-crashreport: %s\n", text.toLocal8Bit().constData());
    }
    void SetProgressRange(int, int) override {}
    void SetProgress(int) override {}
    bool AskConsent() override { return m_presetAnswer.value_or(false); }
    void Finished() override {}

private:
    std::optional<bool> m_presetAnswer;
};

int CrashDescriptor(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--crash-fd") != 0)
        return -1;
    char* end = nullptr;
    const long descriptor = std::strtol(argv[2], &end, 10);
    return *end == '\0' && descriptor >= 0 && descriptor < 1024 ? static_cast<int>(descriptor) : -1;
}

std::optional<bool> TestAnswer()
{
    const QByteArray answer = qgetenv("ZAQ_CRASHREPORT_TEST_ANSWER");
    if (answer == "send")
        return true;
    if (answer == "decline")
        return false;
    return std::nullopt;
}

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QString CrashFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/zaq/crash");
}

} // namespace

int main(int argc, char** argv)
{
    const int descriptor = CrashDescriptor(argc, argv);
    if (descriptor < 0) {
        std::fprintf(stderr, "usage: zaq-crashreport --crash-fd <descriptor>\n");
        return 2;
    }
    CCrashChannel channel(descriptor);
    CrashRecord record = {};
    if (!channel.Receive(record))
        return 2;

    CCrashDumpJob job(record, channel, CrashFolderPath(), CrashUploadAddress());
    if (!HasDisplay()) {
        CConsoleView view(TestAnswer());
        job.Run(view);
        return 0;
    }

    QApplication application(argc, argv);
    CWndCrashDump dialog(TestAnswer());
    // The job's calls reach the dialog through its message loop, which runs once the dialog's window exists.
    std::thread worker([&job, &dialog] { job.Run(dialog); });
    dialog.DoModal();
    worker.join();
    return 0;
}
