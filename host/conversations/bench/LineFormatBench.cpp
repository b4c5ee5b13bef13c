// What a conversation view pays per line: formatting 10,000 lines through the chat theme (kinds 1 and 3, a Polish
// text with a link, "&" and a line break) and queuing their appends to a view whose engine has not started, beside
// building the same lines by plain concatenation of the template's fixed parts with the raw name, time and text, in
// the same run. With "--check-ratio" the program fails when formatting and queuing reach less than a tenth of the
// concatenation's speed.
#include "ChatViewDocument.h"
#include "ThemeParser.h"
#include "ThemeText.h"

#include "WebBrowser.h"
#include "zaq/zaqMessage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Lines per benchmark iteration. FormatAndQueue checks that it keeps exactly this many lines and
// three queued calls for each.
constexpr int kLines = 10000;
// Least allowed ratio of concatenation time to formatting time. Below it, "--check-ratio" makes
// the program exit with 1.
constexpr double kLeastRatio = 0.1;
constexpr int64_t kTime = 1236427509;

// Full received line with the placeholders %id%, %avatar%, %name%, %time% and %text%. Concatenate
// replaces each one from its own map.
const QString kReceived =
    QStringLiteral("<div class=\"run recv\" title=\"%id%\"><img class=\"avatar\" src=\"%avatar%\">"
                   "<div class=\"body\"><span class=\"name\">%name%</span><span class=\"time\">"
                   "%time%</span><div class=\"text\">%text%</div></div></div>");
const QString kContinued = QStringLiteral("<div class=\"line recv\"><div class=\"text\">%text%</div></div>");
const QString kText = QStringLiteral("Cześć, zobacz http://example.pl/żółw?a=1 — będzie źdźbło & coś\ndruga linia");
const QString kName = QStringLiteral("Zażółć Gęślą");

// Writes a theme file containing only the two received sections into a temporary folder, and
// parses it. The folder lives as long as the parser.
struct Theme
{
    QTemporaryDir folder;
    std::unique_ptr<CThemeParser> parser;

    Theme()
    {
        QDir(folder.path()).mkpath(QStringLiteral("theme/htmlChat"));
        QFile file(folder.filePath(QStringLiteral("theme/htmlChat/chatTheme.html")));
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("<!-- CHAT-FULL-RECV::BEGIN -->%1<!-- CHAT-FULL-RECV::END -->"
                                  "<!-- CHAT-PART-RECV::BEGIN -->%2<!-- CHAT-PART-RECV::END -->")
                       .arg(kReceived, kContinued)
                       .toUtf8());
        file.close();
        ThemeSources sources;
        // Every contact resolves to kName, so formatting does not depend on the message's contact.
        sources.findContact = [](const QString&, const QString&) -> std::optional<ThemeSources::Contact> {
            return ThemeSources::Contact{kName, QString()};
        };
        sources.defaultAvatarPath = [] { return QStringLiteral("/usr/share/zaq/theme/defaultAvatar.png"); };
        parser =
            std::make_unique<CThemeParser>(QStringLiteral("chatTheme.html"), QString(), folder.path() + u'/', sources);
    }
};

// Built once on first use and shared by every iteration and repetition, so the file writing and
// parsing are not timed.
Theme& SharedTheme()
{
    static Theme theme;
    return theme;
}

// Even lines use format kind 1 and odd lines kind 3. Each line is appended to a browser whose
// engine has not started, so the appends are only queued. A new browser per iteration makes
// QueuedCalls count only that iteration: 3 × 10,000 = 30,000.
void FormatAndQueue(benchmark::State& state)
{
    const CThemeParser& parser = *SharedTheme().parser;
    zaqMessage message{};
    message.contact.contactId = u"ala@tlen.pl";
    message.contact.netClass = u"TLEN";
    message.text = reinterpret_cast<const char16_t*>(kText.utf16());
    message.flags = zaqMessageReceived | zaqMessageChat;
    message.time = kTime;
    for (auto _ : state) {
        CWebBrowser browser;
        std::vector<QString> lines;
        lines.reserve(kLines);
        for (int i = 0; i < kLines; ++i) {
            lines.push_back(parser.Format(i % 2 == 0 ? 1 : 3, &message, nullptr, 1));
            AppendViewLine(browser, lines.back(), kConversationScroll);
        }
        if (lines.size() != kLines || browser.QueuedCalls() != 3 * kLines)
            state.SkipWithError("the lines or their appends were not all kept");
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The template cut at its placeholders: the fixed parts, and after each but the last the name it was cut at.
std::vector<std::pair<QString, QString>> CutTemplate(const QString& line)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\w+)%"));
    std::vector<std::pair<QString, QString>> parts;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator match = placeholder.globalMatch(line);
    while (match.hasNext()) {
        const QRegularExpressionMatch found = match.next();
        parts.emplace_back(line.mid(copied, found.capturedStart() - copied), found.captured(1));
        copied = found.capturedEnd();
    }
    parts.emplace_back(line.mid(copied), QString());
    return parts;
}

void Concatenate(benchmark::State& state)
{
    const std::map<QString, QString> values{{QStringLiteral("id"), QStringLiteral("ala@tlen.pl")},
                                            {QStringLiteral("avatar"), QStringLiteral("defaultAvatar.png")},
                                            {QStringLiteral("name"), kName},
                                            {QStringLiteral("time"), QStringLiteral("13:05:09")},
                                            {QStringLiteral("text"), kText}};
    // Replaces each placeholder name with its value. values.at throws if a template uses a name
    // missing from the map.
    const auto cut = [&](const QString& line) {
        std::vector<std::pair<QString, QString>> parts;
        for (const auto& [fixed, name] : CutTemplate(line))
            parts.emplace_back(fixed, name.isEmpty() ? QString() : values.at(name));
        return parts;
    };
    const std::vector<std::pair<QString, QString>> received = cut(kReceived);
    const std::vector<std::pair<QString, QString>> continued = cut(kContinued);
    for (auto _ : state) {
        std::vector<QString> lines;
        lines.reserve(kLines);
        for (int i = 0; i < kLines; ++i) {
            QString line;
            // Even lines use the full-line parts and odd lines the continuation parts, matching
            // FormatAndQueue's choice of kinds 1 and 3.
            for (const auto& [fixed, value] : i % 2 == 0 ? received : continued)
                line += fixed + value;
            lines.push_back(std::move(line));
        }
        if (lines.size() != kLines)
            state.SkipWithError("the lines were not all kept");
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// Each is measured five times; the fastest counts, so that a busy machine does not decide the comparison.
constexpr int kRepetitions = 5;
BENCHMARK(FormatAndQueue)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(Concatenate)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Keeps each benchmark's fastest processor time per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Only plain iteration runs count. Aggregates, errored runs and runs without
            // iterations are skipped, so the minimum comes from the individual repetitions.
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedCPUTime();
            if (seconds.count(name) == 0 || time < seconds[name])
                seconds[name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const char kCheckRatio[] = "--check-ratio";
    bool checkRatio = false;
    int kept = 1;
    // "--check-ratio" is removed from argv before Qt and the benchmark library read their
    // arguments. Every other argument is passed on in its original order.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kCheckRatio) == 0)
            checkRatio = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Both are set before QApplication is built: an offscreen platform without a display, and a
    // fixed time zone for the formatted times.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Warsaw");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // If either benchmark produced no counted run, for example because it was filtered out or
    // skipped with an error, there is no ratio to compute.
    if (reporter.seconds.count("FormatAndQueue") == 0 || reporter.seconds.count("Concatenate") == 0)
        return 1;
    // Example: 2 ms for Concatenate and 25 ms for FormatAndQueue give 0.08. That is below 0.1, so
    // "--check-ratio" makes the program return 1.
    const double ratio = reporter.seconds["Concatenate"] / reporter.seconds["FormatAndQueue"];
    std::printf("formatting and queuing run at %.3f of the concatenation's speed (at least %.1f wanted)\n", ratio,
                kLeastRatio);
    return !checkRatio || ratio >= kLeastRatio ? 0 : 1;
}
