// The report list (CListCtrl) filled with rows of five columns as the archive window fills it (InsertItem at the end,
// SetItemText for the other columns, SetItemData), shown once into an image and destroyed; beside it, in the same
// iterations, a QTreeWidget filled directly with the same rows (an item made with its texts and data, then added).
// Three ways of filling: rows appended; rows appended into one of 20 groups in group view, each inserted with its
// group (the tree widget adds each row under its group's item); every row inserted at the top. Counters per iteration:
// "list_ms", "qt_ms", "ratio" (the list's time over the tree widget's) and "list_us_per_row", which stays flat while
// growth is linear. Runs on one processor.
#include "WidgetBenchmarkRun.h"
#include "ListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kColumns = 5;
constexpr int kGroups = 20;
constexpr QSize kListSize(640, 400);

enum class Filling
{
    Appended,
    Grouped,
    AtTop
};

struct Row
{
    QString texts[kColumns];
    DWORD_PTR data;
};

std::vector<Row> MakeRows(int count)
{
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index)
        rows.push_back(
            {{QString::number(index), QStringLiteral("kontakt%1@tlen.pl/TLEN").arg(index % 500),
              QStringLiteral("Kontakt %1").arg(index % 500), QStringLiteral("12:%1:00 01/02/2024").arg(index % 60),
              QStringLiteral("Wypowiedzi: %1").arg(index % 100)},
             static_cast<DWORD_PTR>(index)});
    return rows;
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void ShowOnce(QWidget& widget)
{
    QImage image(kListSize, QImage::Format_ARGB32);
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

// The time of filling, showing and destroying a list; `kept` tells whether it held every row in the end, the last row
// inserted at the top when filled at the top.
double FillList(const std::vector<Row>& rows, Filling filling, bool& kept)
{
    const auto start = std::chrono::steady_clock::now();
    {
        CListCtrl list;
        list.resize(kListSize);
        for (int column = 0; column < kColumns; ++column)
            list.InsertColumn(column, QStringLiteral("Kolumna %1").arg(column), LVCFMT_LEFT, 100);
        if (filling == Filling::Grouped) {
            for (int group = 0; group < kGroups; ++group)
                list.InsertGroup(-1, group, QStringLiteral("Grupa %1").arg(group));
            list.EnableGroupView(TRUE);
        }
        for (const Row& row : rows) {
            const int group = filling == Filling::Grouped ? static_cast<int>(row.data % kGroups) : -1;
            const int item = list.InsertItem(filling == Filling::AtTop ? 0 : list.GetItemCount(), row.texts[0], group);
            for (int column = 1; column < kColumns; ++column)
                list.SetItemText(item, column, row.texts[column]);
            list.SetItemData(item, row.data);
        }
        ShowOnce(list);
        const int lastAt = filling == Filling::AtTop ? 0 : list.GetItemCount() - 1;
        kept = list.GetItemCount() == static_cast<int>(rows.size()) &&
               list.GetItemText(lastAt, 0) == rows.back().texts[0] && list.GetItemData(lastAt) == rows.back().data;
    }
    return Milliseconds(std::chrono::steady_clock::now() - start);
}

double FillTreeWidget(const std::vector<Row>& rows, Filling filling)
{
    const auto start = std::chrono::steady_clock::now();
    {
        QTreeWidget tree;
        tree.resize(kListSize);
        tree.setRootIsDecorated(false);
        tree.setUniformRowHeights(true);
        tree.setColumnCount(kColumns);
        for (int column = 0; column < kColumns; ++column)
            tree.setColumnWidth(column, 100);
        std::vector<QTreeWidgetItem*> groups;
        if (filling == Filling::Grouped)
            for (int group = 0; group < kGroups; ++group) {
                groups.push_back(new QTreeWidgetItem(QStringList(QStringLiteral("Grupa %1").arg(group))));
                tree.addTopLevelItem(groups.back());
                groups.back()->setExpanded(true);
            }
        for (const Row& row : rows) {
            auto* item = new QTreeWidgetItem(QStringList(std::begin(row.texts), std::end(row.texts)));
            item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(row.data));
            if (filling == Filling::Grouped)
                groups[row.data % kGroups]->addChild(item);
            else if (filling == Filling::AtTop)
                tree.insertTopLevelItem(0, item);
            else
                tree.addTopLevelItem(item);
        }
        ShowOnce(tree);
    }
    return Milliseconds(std::chrono::steady_clock::now() - start);
}

void ListBesideTreeWidget(benchmark::State& state, Filling filling)
{
    const std::vector<Row> rows = MakeRows(static_cast<int>(state.range(0)));
    double listTotal = 0;
    double qtTotal = 0;
    for (auto _ : state) {
        bool kept = false;
        const double list = FillList(rows, filling, kept);
        if (!kept) {
            state.SkipWithError("the list did not keep every row in its place");
            return;
        }
        qtTotal += FillTreeWidget(rows, filling);
        listTotal += list;
        state.SetIterationTime(list / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["list_ms"] = listTotal / iterations;
    state.counters["qt_ms"] = qtTotal / iterations;
    state.counters["ratio"] = listTotal / qtTotal;
    state.counters["list_us_per_row"] = listTotal * 1000.0 / iterations / static_cast<double>(rows.size());
}

void Appended(benchmark::State& state)
{
    ListBesideTreeWidget(state, Filling::Appended);
}

void Grouped(benchmark::State& state)
{
    ListBesideTreeWidget(state, Filling::Grouped);
}

void AtTop(benchmark::State& state)
{
    ListBesideTreeWidget(state, Filling::AtTop);
}

BENCHMARK(Appended)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Grouped)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AtTop)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarksOnOneCore(argc, argv);
}
