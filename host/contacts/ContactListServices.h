#pragma once

#include <QString>

#include <functional>

class CContactCtrl;
class CGraphEntry;
class CTreeNode;

// The list the contact-list services act on; null while there is none (before the main window and after it went),
// and the services then answer 0.
using ContactListProvider = std::function<CContactCtrl*()>;
// Announces a contact that came online: its status image, the caption "name (# id)", the item and its description.
using ContactPopupProc =
    std::function<void(const CGraphEntry* image, const QString& caption, CTreeNode* item, const QString& description)>;

// Registers the fifteen "ZAQ/CTL/" services. User-interface thread only, like the services themselves.
void registerContactListServices(ContactListProvider provider);
// Removes them again.
void unregisterContactListServices();
// The list the services act on, or null.
CContactCtrl* ServicedContactList();
// The popup shown for a contact coming online; none by default.
void SetContactPopupProc(ContactPopupProc popup);

// How many seconds after its account logged in a contact coming online is not announced with a popup.
constexpr int kLoginPopupMuteSeconds = 10;
