// The contact list with 1,000, 10,000 or 50,000 contacts in 200 groups: each added through "ZAQ/CTL/AddContact" as a
// protocol plug-in adds it, then one paint of the list into an off-screen image by the window's own drawing code.
// Beside it, in the same iterations, the same rows in a QStandardItemModel shown by a sorted QTreeView rendered into an
// image of the same size; one round of both, not timed, comes first. Counters per iteration: "add_ms" (the adding),
// "paint_ms" (the paint, the list's destruction included), "list_ms" (both) and "qt_ms"; "ratio" is the list's time
// over Qt's. Runs on one processor.
#include "WidgetBenchmarkRun.h"
#include "ContactCtrl.h"
#include "ContactListServices.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "GraphEntry.h"
#include "GraphManager.h"
#include "zaq/zaqContactList.h"

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

namespace {

constexpr int kGroups = 200;
constexpr QSize kListSize(300, 800);

struct Row
{
    std::u16string id;
    std::u16string name;
    std::u16string group;
    std::u16string description;
    int32_t listState;
};

std::vector<Row> MakeRows(int contacts)
{
    std::vector<Row> made;
    for (int index = 0; index < contacts; ++index) {
        // Names out of order, so that sorting has work to do.
        const int scrambled = static_cast<int>((int64_t{index} * 7919) % contacts);
        made.push_back({QStringLiteral("user%1").arg(index).toStdU16String(),
                        QStringLiteral("Kontakt %1").arg(scrambled).toStdU16String(),
                        QStringLiteral("Grupa %1").arg(index % kGroups).toStdU16String(),
                        index % 3 == 0 ? u"opis statusu" : u"", index % 4 == 0 ? 1 : 2});
    }
    return made;
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct ListTimes
{
    double add = 0;
    double paint = 0;
    size_t added = 0; // the contacts the list took
};

ListTimes FillAndPaintList(CWnd& parent, const std::vector<Row>& rows)
{
    const auto start = std::chrono::steady_clock::now();
    CContactCtrl list;
    list.Create(CRect(0, 0, kListSize.width(), kListSize.height()), &parent, 1003);
    list.SetTextFont(8, false, false, QStringLiteral("Verdana"), 1);
    registerContactListServices([&list] { return &list; });
    size_t taken = 0;
    for (const Row& row : rows) {
        zaqContact record{};
        record.size = sizeof(zaqContact);
        record.contact.contactId = row.id.c_str();
        record.contact.netClass = u"BENCH";
        record.contact.netId = 1;
        record.displayName = row.name.c_str();
        record.group = row.group.c_str();
        record.description = row.description.c_str();
        record.kind = zaqItemContact;
        record.listState = row.listState;
        if (g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&record), 0) != 0)
            ++taken;
    }
    const auto added = std::chrono::steady_clock::now();
    QImage image(kListSize, QImage::Format_ARGB32);
    list.PaintInto(image);
    benchmark::DoNotOptimize(image.constBits());
    unregisterContactListServices();
    const auto end = std::chrono::steady_clock::now();
    return {Milliseconds(added - start), Milliseconds(end - added), taken};
}

double FillAndRenderTreeView(const std::vector<Row>& rows)
{
    const auto start = std::chrono::steady_clock::now();
    QStandardItemModel model;
    std::vector<QStandardItem*> groups;
    for (int group = 0; group < kGroups; ++group) {
        groups.push_back(new QStandardItem(QStringLiteral("Grupa %1").arg(group)));
        model.appendRow(groups.back());
    }
    int index = 0;
    for (const Row& row : rows) {
        auto* item = new QStandardItem(QString::fromStdU16String(row.name));
        item->setToolTip(QString::fromStdU16String(row.description));
        groups[static_cast<size_t>(index++ % kGroups)]->appendRow(item);
    }
    QTreeView view;
    view.setModel(&model);
    view.setSortingEnabled(true);
    view.sortByColumn(0, Qt::AscendingOrder);
    view.expandAll();
    view.resize(kListSize);
    QImage image(kListSize, QImage::Format_ARGB32);
    view.render(&image);
    benchmark::DoNotOptimize(image.constBits());
    const auto end = std::chrono::steady_clock::now();
    return Milliseconds(end - start);
}

void ContactListBesideTreeView(benchmark::State& state)
{
    CreateFunctionManager();
    CreateEventManager();
    const std::vector<Row> rows = MakeRows(static_cast<int>(state.range(0)));
    CWnd parent;
    parent.resize(kListSize);
    // The first round of a process grows its heap, a cost that would fall on whichever side runs first.
    FillAndPaintList(parent, rows);
    FillAndRenderTreeView(rows);
    double addTotal = 0;
    double paintTotal = 0;
    double qtTotal = 0;
    for (auto _ : state) {
        const ListTimes list = FillAndPaintList(parent, rows);
        if (list.added != rows.size()) {
            state.SkipWithError("the list did not take every contact");
            break;
        }
        qtTotal += FillAndRenderTreeView(rows);
        addTotal += list.add;
        paintTotal += list.paint;
        state.SetIterationTime((list.add + list.paint) / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double listTotal = addTotal + paintTotal;
    state.counters["add_ms"] = addTotal / iterations;
    state.counters["paint_ms"] = paintTotal / iterations;
    state.counters["list_ms"] = listTotal / iterations;
    state.counters["qt_ms"] = qtTotal / iterations;
    state.counters["ratio"] = listTotal / qtTotal;
    DeleteEventManager();
    DeleteFunctionManager();
}

BENCHMARK(ContactListBesideTreeView)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarksOnOneCore(argc, argv);
}
