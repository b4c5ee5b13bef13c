#pragma once

#include "ContactCtrl.h"
#include "GraphEntry.h"
#include "GraphManager.h"
#include "RegistryFixture.h"

#include <QImage>

#include <deque>
#include <memory>
#include <string>

// A contact list in a parent window, over fresh registries and an image store that holds the list's own icon sets
// ("IC/Group", "IC/Meta") and a status set "TEST/Icon" with one image for each status 1 to 7 (image index = status
// - 1) and an overlay for code 1. Contacts are added as a protocol adds them.
class ContactListFixture : public RegistryFixture
{
protected:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 500;

    void SetUp() override
    {
        RegistryFixture::SetUp();
        m_store = std::make_unique<CGraphManager>(QString(), QString(), [](const QString&, const QString&) {});
        g_pGraphManager = m_store.get();
        AddSet(QStringLiteral("IC/Group"), 1, 2);
        AddSet(QStringLiteral("IC/Meta"), 1, 2);
        CIconSet* status = AddSet(QStringLiteral("TEST/Icon"), 1, 7);
        for (int32_t code = 1; code <= 7; ++code)
            status->statusMap.emplace_back(code, code - 1);
        status->overlayImages.push_back(NewImage(QColor(Qt::yellow)));
        status->overlayMap.emplace_back(1, 0);
        parent.resize(kWidth, kHeight);
        list.Create(CRect(0, 0, kWidth, kHeight), &parent, 1003);
        list.SetTextFont(8, false, false, QStringLiteral("Verdana"), 1);
    }

    void TearDown() override
    {
        list.DeleteItem(list.Root(), false);
        g_pGraphManager = nullptr;
        m_store.reset();
        RegistryFixture::TearDown();
    }

    CIconSet* AddSet(const QString& name, int32_t placement, int images)
    {
        CIconSet* set = m_store->AddIconSet(name, placement, nullptr);
        for (int index = 0; index < images; ++index)
            set->statusImages.push_back(NewImage(QColor::fromHsv(40 * index, 200, 200)));
        return set;
    }

    CGraphEntry* NewImage(const QColor& color, int width = 16, int height = 16)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        auto& entry = m_images.emplace_back(std::make_unique<CGraphEntry>());
        entry->image = CxImage(image);
        entry->width = width;
        entry->height = height;
        return entry.get();
    }

    // A record as a protocol of net class "TEST", net id 1 fills it; the strings live as long as the fixture.
    zaqContact Record(const QString& id, const QString& name, const QString& group, int32_t listState = 1,
                      uint32_t flags = 0, const QString& description = QString(), int32_t kind = 3)
    {
        zaqContact record{};
        record.size = sizeof(zaqContact);
        record.contact.contactId = Keep(id);
        record.contact.netClass = Keep(m_netClass);
        record.contact.netId = 1;
        record.displayName = Keep(name);
        record.group = Keep(group);
        record.description = Keep(description);
        record.kind = kind;
        record.listState = listState;
        record.flags = flags;
        return record;
    }

    CTreeNode* Add(const QString& id, const QString& name, const QString& group, int32_t listState = 1,
                   uint32_t flags = 0, const QString& description = QString())
    {
        zaqContact record = Record(id, name, group, listState, flags, description);
        CTreeNode* item = list.AddContact(&record);
        if (item != nullptr)
            item->AddIcon(QStringLiteral("TEST/Icon"), 0, QString());
        return item;
    }

    const char16_t* Keep(const QString& text) { return m_strings.emplace_back(text.toStdU16String()).c_str(); }

    // Lays the list out and paints it as the window would.
    QImage Paint()
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        list.PaintInto(image);
        return image;
    }

    QStringList Names(CTreeNode* parentItem) const
    {
        QStringList names;
        for (CTreeNode* item = parentItem->firstChild; item != nullptr; item = item->next)
            names << item->displayName;
        return names;
    }

    QString m_netClass = QStringLiteral("TEST");
    CWnd parent;
    CContactCtrl list;

private:
    std::unique_ptr<CGraphManager> m_store;
    std::deque<std::unique_ptr<CGraphEntry>> m_images;
    std::deque<std::u16string> m_strings;
};
