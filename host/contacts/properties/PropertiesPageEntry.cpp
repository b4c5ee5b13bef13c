/*
 * Converts a page record into an entry that owns copies of its texts and an image. The image comes
 * first from the record's icon handle. It is replaced by the graphics store's image when the icon
 * id is a text naming a valid stored image. LiesIn tells whether the page's procedure lies in a
 * given module, which is how pages of an unloaded module are found.
 */
#include "PropertiesPageEntry.h"

#include "ContactRef.h"
#include "GraphManager.h"

#include "XImage.h"
#include "sys/Module.h"

#include <QIcon>
#include <QPixmap>

namespace {

constexpr int kIconSize = 16;
// Ids up to this value are resource numbers, not texts.
constexpr uintptr_t kLargestResourceNumber = 256;

std::shared_ptr<CxImage> ImageOfIcon(const void* icon)
{
    const auto* qicon = static_cast<const QIcon*>(icon);
    if (qicon == nullptr || qicon->isNull())
        return nullptr;
    return std::make_shared<CxImage>(qicon->pixmap(kIconSize, kIconSize).toImage());
}

std::shared_ptr<CxImage> StoreImage(const QString& id)
{
    const CxImage* image = !id.isEmpty() && g_pGraphManager != nullptr ? g_pGraphManager->GetImage(id) : nullptr;
    return image != nullptr && image->IsValid() ? std::make_shared<CxImage>(*image) : nullptr;
}

} // namespace

CPropertiesPageEntry CPropertiesPageEntry::FromRecord(const zaqPropertyPage& page)
{
    CPropertiesPageEntry entry;
    entry.pageId = FromUtf16(page.pageId);
    entry.parent = FromUtf16(page.parent);
    entry.caption = FromUtf16(page.caption);
    entry.kind = page.kind;
    entry.order = page.order;
    entry.image = ImageOfIcon(page.iconHandle);
    // An icon id pointer value such as 200 is a resource number, so iconId stays empty. StoreImage
    // then returns null, and the image from the icon handle is kept.
    if (reinterpret_cast<uintptr_t>(page.iconId) > kLargestResourceNumber)
        entry.iconId = FromUtf16(page.iconId);
    if (std::shared_ptr<CxImage> stored = StoreImage(entry.iconId))
        entry.image = std::move(stored);
    entry.proc = page.proc;
    entry.data = page.data;
    entry.netClass = FromUtf16(page.netClass);
    entry.netId = page.netId;
    return entry;
}

bool CPropertiesPageEntry::LiesIn(const void* module) const
{
    // The entry's module is the one holding its procedure's code; entries without a procedure
    // belong to no module.
    return module != nullptr && proc != nullptr && ModuleFromAddress(reinterpret_cast<const void*>(proc)) == module;
}
