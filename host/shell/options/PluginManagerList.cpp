// The plug-in manager's part that fills the plug-ins page's list: it lives with the option pages, as the core links
// no widgets.
#include "PluginManager.h"

#include "ListCtrl.h"

void CPluginManager::FillPluginList(CListCtrl* list) const
{
    if (list == nullptr)
        return;
    constexpr uint32_t kLastType = zaqPluginEmail;
    list->DeleteAllItems();
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const CPluginEntry& entry = *m_entries[index];
        const int lastDot = entry.fileName.lastIndexOf(u'.');
        const int row =
            list->InsertItem(list->GetItemCount(), lastDot >= 0 ? entry.fileName.left(lastDot) : entry.fileName,
                             static_cast<int>(entry.type > kLastType ? uint32_t(zaqPluginOther) : entry.type));
        list->SetItemText(row, 1, entry.name);
        list->SetItemText(row, 2, PluginStateText(entry.GetState()));
        list->SetItemData(row, static_cast<DWORD_PTR>(index));
        list->SetItemText(row, 3,
                          AutoStartOf(entry.fileName) != 0 ? QStringLiteral("Auto") : QStringLiteral("Ręcznie"));
    }
}
