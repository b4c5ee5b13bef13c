#pragma once

#include "WinDef.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class CListCtrl;
class CWnd;

// What the SMS options page asks of the registry of SMS transports, which keeps the profiles: the rows of the page's
// list (name, transport name, transport id, Base64 configuration), the transports' profile editors and the dialog
// that names a new profile.
class ISmsProfileRegistry
{
public:
    virtual ~ISmsProfileRegistry() = default;

    // Empties the list and adds one row per profile.
    virtual void FillOptionsList(CListCtrl* list) = 0;
    // Replaces the profiles by the list's rows, in row order.
    virtual void TakeOptionsList(CListCtrl* list) = 0;
    virtual int TransportCount() const = 0;

    // A transport's profile editor: edits the `length` bytes of `data` in place and answers their new length; an
    // answer above `capacity` means the edit is refused.
    using ConfigureProc = std::function<size_t(uint8_t* data, size_t length, size_t capacity)>;
    // The editor of the transport `id`; empty when no transport has the id or it has no editor.
    virtual ConfigureProc FindConfigure(const QString& transportId) = 0;

    // The profile name dialog with the transport choice; false when it was cancelled.
    virtual bool AskProfileName(CWnd* parent, QString& name, QString& transportId, QString& transportName) = 0;
};

// The registry while it exists; null when SMS is off. Without it the SMS group has no page.
extern ISmsProfileRegistry* g_pSmsProfiles;
