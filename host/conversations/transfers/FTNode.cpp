/*
 * Gives each row its icon sets, copied from the global graph manager and found by name. It keeps a
 * moving-average speed fed by periodic samples, and supplies the size, percentage and state text
 * painted for a row; transfer rows total their direct children. The free helpers format byte
 * counts and rates on a 1024 ladder and add without wrapping.
 */
#include "FTNode.h"

#include "GraphManager.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

constexpr double kUnitStep = 1024.0;
constexpr double kUnitLimit = 999.0;

// Divides by 1024 while the value exceeds 999 and a larger unit remains. For example, 1536000
// becomes 1500 kiB, which is still over 999, then about 1.46 MiB, printed as "1.5 MiB". 1000 B
// gives "1.0 kiB".
QString FormatLadder(double value, std::initializer_list<const char*> units)
{
    const char* unit = *units.begin();
    for (auto next = units.begin() + 1; next != units.end() && value > kUnitLimit; ++next) {
        value /= kUnitStep;
        unit = *next;
    }
    return QString::asprintf("%.1f %s", value, unit);
}

} // namespace

CFTNode::~CFTNode() = default;

// Returns 1 only when a set with that name is already present. It returns 0 otherwise, including
// when the copy was added or the store has no such set.
int CFTNode::AddIconSet(const QString& name)
{
    if (IconSet(name) != nullptr)
        return 1;
    if (g_pGraphManager == nullptr)
        return 0;
    // Transfers are reported from plug-in threads: the set is copied under the store's lock.
    if (std::optional<CIconSet> stored = g_pGraphManager->CopyIconSet(name))
        iconSets.push_back(std::move(*stored));
    return 0;
}

int CFTNode::SetIconState(const QString& name, int32_t index)
{
    CIconSet* set = IconSet(name);
    // The index is stored without a range check, and drawing ignores indexes outside the image
    // list.
    if (set == nullptr)
        return 0;
    set->currentStatus = index;
    return 1;
}

const CIconSet* CFTNode::IconSet(const QString& name) const
{
    for (const CIconSet& set : iconSets)
        if (set.name == name)
            return &set;
    return nullptr;
}

CIconSet* CFTNode::IconSet(const QString& name)
{
    for (CIconSet& set : iconSets)
        if (set.name == name)
            return &set;
    return nullptr;
}

void CFTNode::SampleSpeed()
{
    if (state != 1)
        return;
    // A count that goes back (a restarted file) moved nothing forward in this second.
    const float sample = bytesDone > lastSampledBytes ? static_cast<float>(bytesDone - lastSampledBytes) : 0.0f;
    lastSampledBytes = bytesDone;
    if (speedSamples.size() >= kSpeedSamples)
        speedSamples.pop_front();
    speedSamples.push_back(sample);
    const double sum = std::accumulate(speedSamples.begin(), speedSamples.end(), 0.0);
    speedText = FormatRate(sum / static_cast<double>(speedSamples.size()));
}

void CFTNode::FormatSpeed()
{
    // The elapsed time counts both ends and is at least 1, which avoids a zero divisor. For
    // example, 10000 bytes with start equal to end gives "9.8 kiB/s" through integer division.
    const int64_t seconds = std::max<int64_t>(endTime - startTime + 1, 1);
    speedText = FormatRate(static_cast<double>(SizeShown() / static_cast<uint64_t>(seconds)));
}

uint64_t CFTNode::SizeShown() const
{
    // For a transfer, only direct children are summed, without wrapping past the maximum.
    if (kind != kTransfer)
        return totalSize;
    uint64_t sum = 0;
    for (const CFTNode* child = firstChild; child != nullptr; child = child->next)
        sum = SaturatingAdd(sum, child->totalSize);
    return sum;
}

double CFTNode::Percentage() const
{
    uint64_t done = bytesDone;
    uint64_t size = totalSize;
    if (kind == kTransfer) {
        done = 0;
        size = 0;
        for (const CFTNode* child = firstChild; child != nullptr; child = child->next) {
            done = SaturatingAdd(done, child->bytesDone);
            size = SaturatingAdd(size, child->totalSize);
        }
    }
    // An empty size gives 0 instead of dividing by zero, and the result stays within 0..100.
    if (size == 0)
        return 0.0;
    return std::clamp(static_cast<double>(done) * 100.0 / static_cast<double>(size), 0.0, 100.0);
}

QString CFTNode::StateText() const
{
    // Only the single listed values have text, so any other value, including combined bits, gives
    // an empty string.
    switch (state) {
    case 1:
        return QStringLiteral("Przesyłanie");
    case 2:
        return statusText;
    case 4:
        return QStringLiteral("Łączenie ( ") + statusText + QStringLiteral(" )");
    case 8:
        return QStringLiteral("Oczekiwanie na połączenie ( ") + statusText + QStringLiteral(" )");
    case 16:
        return QStringLiteral("Oczekuje...");
    case 32:
        return QStringLiteral("Ukończony");
    case 64:
        return QStringLiteral("Pominięty");
    case 128:
        return QStringLiteral("Błąd: ") + statusText;
    default:
        return QString();
    }
}

void CFTNode::ToggleExpanded()
{
    expanded = expanded != 0 ? 0 : 1;
    // For transfers, the group icon's status index follows expansion: 0 for collapsed, 1 for
    // expanded.
    if (kind == kTransfer)
        SetIconState(QStringLiteral("IC/Group"), expanded);
}

QString FormatSize(uint64_t bytes)
{
    return FormatLadder(static_cast<double>(bytes), {"B", "kiB", "MiB", "GiB", "TiB"});
}

QString FormatRate(double bytesPerSecond)
{
    return FormatLadder(bytesPerSecond, {"B/s", "kiB/s", "MiB/s", "GiB/s"});
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    // Checks against the headroom left by b, so a sum that would wrap gives the maximum instead.
    // For example, max − 1 plus 5 gives max.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}
