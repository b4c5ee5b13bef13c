// Measures and draws long tip texts with the real fonts, as a tool-tip does: a tip is measured once when it is
// prepared and drawn each time its window paints.
#include "BenchmarkRun.h"
#include "UIHtmlDrawer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kTextLength = 64 * 1024;
// The maximum width the library's buttons give their tips.
constexpr int kMaxTipWidth = 400;
// Tips taller than this are drawn cut off, as a screen would show them.
constexpr int kMaxImageHeight = 2000;

QString Repeated(const QString& piece, qsizetype length)
{
    return piece.repeated(length / piece.size() + 1).left(length);
}

void MeasureAndDraw(benchmark::State& state, const QString& text)
{
    CUIHtmlDrawer drawer;
    drawer.SetMaxWidth(kMaxTipWidth);
    for (auto _ : state) {
        const QSize size = drawer.MeasureMarkup(text);
        if (size.isEmpty()) {
            state.SkipWithError("the text measured to nothing");
            return;
        }
        QImage image(size.boundedTo(QSize(kMaxTipWidth, kMaxImageHeight)), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * static_cast<int64_t>(sizeof(QChar)));
}

// One word that wraps into some thousand lines.
void LongWord(benchmark::State& state)
{
    MeasureAndDraw(state, Repeated(QStringLiteral("x"), kTextLength));
}

// Words that wrap at their blanks.
void LongSentence(benchmark::State& state)
{
    MeasureAndDraw(state, Repeated(QStringLiteral("A quick tip text, with words: wrapped! "), kTextLength));
}

// Tables nested inside cells, some four thousand deep, none of them closed.
void NestedTables(benchmark::State& state)
{
    MeasureAndDraw(state, Repeated(QStringLiteral("<table><tr><td>"), kTextLength - 1));
}

// Many rows of a two-column table, as a contact hint with a long history would have.
void LongTable(benchmark::State& state)
{
    const QString row = QStringLiteral("<tr><td><b>name</b></td><td>description text</td></tr>");
    MeasureAndDraw(state, QStringLiteral("<table>") + Repeated(row, kTextLength - 16) + QStringLiteral("</table>"));
}

BENCHMARK(LongWord)->Unit(benchmark::kMillisecond);
BENCHMARK(LongSentence)->Unit(benchmark::kMillisecond);
BENCHMARK(NestedTables)->Unit(benchmark::kMillisecond);
BENCHMARK(LongTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_FONT_DPI", "96");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return RunSelectedBenchmarks();
}
