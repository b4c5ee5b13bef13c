#pragma once

#include "BaseManager.h"
#include "XmlElement.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class CListCtrl;

// The status map ("StatMap"): per account (by protocol UUID), which status to send instead of the one chosen when a
// status is set on all accounts. Kept in ".db/statusMap.xml" of the profile, loaded when made, saved when the
// dialog closes and when deleted. User-interface thread only.
class CStatesMapper : public CBaseManager
{
public:
    // Loads `path` (restored from its ".bak" copy when missing or too short).
    explicit CStatesMapper(const QString& path);
    // Saves the map.
    ~CStatesMapper() override;

    // The first entry of the account with `src` equal to the status's "%d" text gives its `dst`; no entry, or a
    // `dst` that is no number above 0, leaves the status unchanged.
    int32_t Translate(const QString& uuid, int32_t status) const;
    // Sets the first entry of (uuid, src) to `dst`, or appends one.
    void SetMapping(const QString& uuid, int32_t src, int32_t dst);
    // Removes the first entry of (uuid, src).
    void RemoveMapping(const QString& uuid, int32_t src);
    // Refills the list with the account's entries: "Z" and "Do" status texts, item data (src << 16) | (dst & 0xFFFF).
    void FillMapList(CListCtrl* list, const QString& uuid) const;
    bool Save();

    const CXmlElement& Root() const { return m_root; }

private:
    // The index of the first entry of (uuid, src), or -1.
    ptrdiff_t FindEntry(const QString& uuid, int32_t src) const;

    QString m_strPath;
    CXmlElement m_root;
};

extern CStatesMapper* g_pStatesMapper;

// The Polish name of a status number for dialogs and lists; any number without one is "Niedostępny".
QString statusText(int32_t status);
// The item data of a map row: the source status in the high 16 bits, the destination in the low.
constexpr intptr_t MapRowData(int32_t src, int32_t dst)
{
    return (static_cast<intptr_t>(src) << 16) | (dst & 0xFFFF);
}
