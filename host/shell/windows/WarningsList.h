#pragma once

#include <QString>

#include <vector>

// What the warnings window lists, apart from the control that shows it: each warning the log sink hands over (the
// bare text of a user error, the formatted line of a user warning) becomes one entry with image 0 and shows the
// window; the entries stay until "OK" empties the list and hides the window.
class CWarningsList
{
public:
    static constexpr int kWarningImage = 0;

    struct Entry
    {
        QString text;
        int image = kWarningImage;
    };

    void Add(const QString& text);
    void Clear();

    const std::vector<Entry>& Entries() const { return m_entries; }
    bool IsShown() const { return m_bShown; }

private:
    std::vector<Entry> m_entries;
    bool m_bShown = false;
};
