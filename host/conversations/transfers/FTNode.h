#pragma once

#include "ContactRef.h"
#include "IconSet.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

// One row of the file-transfer list: a transfer (kind 1, also the list's root) with its files (kind 2) as children.
// Rows hold what the plug-ins report and what the list drew last. The list's lock guards every row.
class CFTNode
{
public:
    static constexpr int32_t kTransfer = 1;
    static constexpr int32_t kFile = 2;
    static constexpr size_t kSpeedSamples = 6;

    virtual ~CFTNode();

    uint64_t lastSampledBytes = 0;
    int64_t startTime = 0; // seconds since 1970 of the first change into state 1
    int64_t endTime = 0;   // seconds since 1970 of the first change into state 32
    QString speedText;
    std::deque<float> speedSamples;
    CContactRef contact;
    int32_t reserved1 = 0;
    int32_t kind = kTransfer;
    int32_t state = 16;
    int32_t reserved2 = 0;
    QString caption;
    QString statusText;
    uint64_t totalSize = 0;
    uint64_t bytesDone = 0;
    QString path;
    QString key;
    QRect rowRect;
    int expanded = 1;
    CFTNode* parent = nullptr;
    CFTNode* next = nullptr;
    CFTNode* firstChild = nullptr;
    int selected = 0;
    std::vector<CIconSet> iconSets;

    // Copies the image store's set of that name when the row has none of it: 1 when it had one already, else 0.
    int AddIconSet(const QString& name);
    // 1 when the row has a set of that name, whose current image then becomes `index`.
    int SetIconState(const QString& name, int32_t index);
    CIconSet* IconSet(const QString& name);
    const CIconSet* IconSet(const QString& name) const;

    // Once a second: the bytes moved since the last sample, kept with the five before it; the speed text is their
    // mean. Only a transferring row is sampled.
    void SampleSpeed();
    // The final speed of a finished row: its size over the seconds it took, counting at least one.
    void FormatSpeed();

    // A file's own size, a transfer's the sum of its files' sizes (saturating).
    uint64_t SizeShown() const;
    // Done bytes over size as a percentage within 0-100; 0 when the size is 0.
    double Percentage() const;
    // The text of the status area for the row's state (without the speed and percentage).
    QString StateText() const;
    // Flips the expansion; a transfer shows its "IC/Group" image 1 when expanded, 0 when collapsed.
    void ToggleExpanded();
};

// "%.1f %s" with the unit rising from B to TiB while the value exceeds 999, dividing by 1024 each step.
QString FormatSize(uint64_t bytes);
// The same for a rate, from "B/s" up to "GiB/s".
QString FormatRate(double bytesPerSecond);
// a + b, or the largest value when that does not fit.
uint64_t SaturatingAdd(uint64_t a, uint64_t b);
