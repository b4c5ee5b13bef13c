#pragma once

#include "ContactListItem.h"
#include "MenuEdit.h"

#include "zaq/zaqMenu.h"

#include <QStringList>

#include <string>

// A contact-list item of a test: what the menus read of it, set by the test.
class FakeListItem : public IContactListItem
{
public:
    FakeListItem(const QString& contactId, const QString& netClass, int32_t netId, int kind = kContact) : m_kind(kind)
    {
        m_ref.contactId = contactId;
        m_ref.netClass = netClass;
        m_ref.netId = netId;
    }

    CContactRef& ContactRef() override { return m_ref; }
    int Kind() const override { return m_kind; }
    QString DisplayName() const override { return displayName; }
    QString Description() const override { return description; }

    QString displayName;
    QString description;

private:
    CContactRef m_ref;
    int m_kind;
};

// A menu item record whose strings live as long as it does.
struct ItemRecord
{
    ItemRecord(const QString& menuPath, const QString& itemId, const QString& caption, int32_t order,
               uint32_t flags = 0, const QString& subMenuPath = QString())
        : m_menuPath(menuPath.toStdU16String()), m_itemId(itemId.toStdU16String()), m_caption(caption.toStdU16String()),
          m_subMenuPath(subMenuPath.toStdU16String())
    {
        record.size = sizeof(zaqMenuItem);
        record.menuPath = m_menuPath.c_str();
        record.itemId = m_itemId.c_str();
        record.caption = m_caption.c_str();
        record.subMenuPath = subMenuPath.isEmpty() ? nullptr : m_subMenuPath.c_str();
        record.order = order;
        record.flags = flags;
    }

    zaqMenuItem record{};

private:
    std::u16string m_menuPath;
    std::u16string m_itemId;
    std::u16string m_caption;
    std::u16string m_subMenuPath;
};

// The items of a menu as text, top to bottom: "-" for a separator, "caption>" for a sub-menu.
inline QStringList MenuTexts(HMENU menu)
{
    QStringList texts;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            texts << QStringLiteral("-");
        else if (state & MF_POPUP)
            texts << GetMenuItemText(menu, static_cast<UINT>(position)) + u'>';
        else
            texts << GetMenuItemText(menu, static_cast<UINT>(position));
    }
    return texts;
}
