/*
 * Keeps the image store: loaded images as owned entries, and icon sets that point at those
 * entries, both guarded by one shared mutex. It also holds the tables that turn status and overlay
 * codes into icon file names. Images come either from a file looked up in two folders, through an
 * optional prefetch first, or from a PNG resource named by a plug-in record. The two services
 * registered in the constructor route plug-in requests to the resource and icon-set loaders.
 * Lookups are linear by exact name, and loaders read outside the lock and take it only to append.
 */
#include "GraphManager.h"

#include "FunctionManager.h"

#include "XImageConvert.h"
#include "sys/Resource.h"
#include "mortar/TextConvert.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <mutex>

CGraphManager* g_pGraphManager = nullptr;

namespace {

// The source recorded for images loaded from a module resource rather than a file.
const QString kResourceSource = QStringLiteral("##RESOURCE");

struct CodeName
{
    int32_t code;
    const char16_t* name;
};

// Maps status codes to icon names; a code missing from the table falls back to "available".
constexpr std::array kStatusNames{
    CodeName{1, u"available"}, CodeName{2, u"chat"},         CodeName{3, u"dnd"},         CodeName{4, u"away"},
    CodeName{5, u"xa"},        CodeName{6, u"invisible"},    CodeName{7, u"unavailable"}, CodeName{8, u"error"},
    CodeName{9, u"blocked"},   CodeName{0xF000, u"unknown"},
};

constexpr std::array kOverlayNames{
    CodeName{1, u"desc"}, CodeName{2, u"hiding"}, CodeName{3, u"hidden"}, CodeName{4, u"ip"}, CodeName{5, u"nol"},
};

// The statuses a name can be parsed back to; "error", "blocked" and "unknown" are not among them.
constexpr std::array kSettableStatusNames{
    CodeName{1, u"available"}, CodeName{7, u"unavailable"}, CodeName{2, u"chat"},      CodeName{4, u"away"},
    CodeName{5, u"xa"},        CodeName{3, u"dnd"},         CodeName{6, u"invisible"},
};

// A linear search in which the first match wins; codes not in the table give the fallback, for
// example 0 gives "available" as a status or "none" as an overlay.
template <size_t N> QString NameOf(const std::array<CodeName, N>& table, int32_t code, const char16_t* fallback)
{
    for (const CodeName& entry : table)
        if (entry.code == code)
            return QString::fromUtf16(entry.name);
    return QString::fromUtf16(fallback);
}

// The PNG resource a record's name slot names, by its number or by its text.
QString FindRecordResource(const void* module, const char16_t* slot)
{
    // A slot whose pointer value passes IS_INTRESOURCE carries a resource number rather than a
    // string.
    if (IS_INTRESOURCE(slot))
        return FindResource(module, static_cast<std::uint32_t>(reinterpret_cast<uintptr_t>(slot)), u"PNG");
    return FindResource(module, QStringView(slot), u"PNG");
}

} // namespace

QString statusToIconName(int32_t status)
{
    return NameOf(kStatusNames, status, u"available");
}

QString overlayToIconName(int32_t overlay)
{
    return NameOf(kOverlayNames, overlay, u"none");
}

// The match ignores case, so "AWAY" gives 4; any other name, including "error", gives 1.
int32_t iconNameToStatus(const QString& name)
{
    const QString lower = name.toLower();
    for (const CodeName& entry : kSettableStatusNames)
        if (lower == QString::fromUtf16(entry.name))
            return entry.code;
    return 1;
}

// Services are registered only when the function manager exists. Their handles are kept so the
// destructor can remove them, and `this` is passed as owner so the static thunks can reach this
// instance.
CGraphManager::CGraphManager(QString profileDir, QString programDir, ErrorBox showError)
    : m_profileDir(std::move(profileDir)), m_programDir(std::move(programDir)), m_showError(std::move(showError))
{
    if (g_pFunctionManager == nullptr)
        return;
    m_services.push_back(g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_GRAPH_LOAD, &LoadService, this));
    m_services.push_back(g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_GRAPH_LOAD_IS, &LoadIconSetService, this));
}

CGraphManager::~CGraphManager()
{
    // At shutdown the service registry is gone before the managers; elsewhere our services must not outlive us.
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle handle : m_services)
            g_pFunctionManager->RemoveService(handle);
}

// wParam carries the plug-in's record pointer; lParam is ignored.
zaqResult CGraphManager::LoadService(zaqWParam wParam, zaqLParam, void* owner)
{
    return static_cast<CGraphManager*>(owner)->LoadResourceImage(reinterpret_cast<const zaqImageLoad*>(wParam));
}

zaqResult CGraphManager::LoadIconSetService(zaqWParam wParam, zaqLParam, void* owner)
{
    return static_cast<CGraphManager*>(owner)->LoadIconSet(reinterpret_cast<const zaqIconSetLoad*>(wParam));
}

// Answers the new entry's index, or -1 when neither folder yields the picture. Entries are only
// appended, so the index keeps naming the same image.
int CGraphManager::LoadImageFile(const QString& folder1, const QString& folder2, const QString& fileName,
                                 const QString& id)
{
    std::unique_ptr<CGraphEntry> entry = ReadImageFile(folder1, folder2, fileName, id);
    if (!entry)
        return -1;
    std::unique_lock guard(m_lock);
    m_entries.push_back(std::move(entry));
    return static_cast<int>(m_entries.size()) - 1;
}

void CGraphManager::UsePrefetch(std::shared_ptr<CImagePrefetch> prefetch)
{
    m_pPrefetch = std::move(prefetch);
}

void CGraphManager::DropPrefetched()
{
    m_pPrefetch.reset();
}

// A missing file is passed over without asking the image reader, which would try every format it knows.
bool CGraphManager::ReadPicture(const QString& path, CxImage& image)
{
    // A prefetch miss falls back to reading the file itself.
    if (m_pPrefetch != nullptr && m_pPrefetch->Take(path, image))
        return true;
    return QFileInfo::exists(path) && image.Load(path, CXIMAGE_FORMAT_PNG);
}

// folder1 is tried first; folder2 is tried only when it is non-empty. On failure the error box
// names only the file, and the store's failure flag is set.
std::unique_ptr<CGraphEntry> CGraphManager::ReadImageFile(const QString& folder1, const QString& folder2,
                                                          const QString& fileName, const QString& id)
{
    auto entry = std::make_unique<CGraphEntry>();
    QString source = folder1 + fileName;
    bool loaded = ReadPicture(source, entry->image);
    if (!loaded && !folder2.isEmpty()) {
        source = folder2 + fileName;
        loaded = ReadPicture(source, entry->image);
    }
    if (!loaded) {
        if (m_showError)
            m_showError(QStringLiteral("Nie można było załadowac jednej z grafik.\r\n\r\nPlik: ") + fileName,
                        QStringLiteral("Błąd"));
        m_imageFailed = true;
        return nullptr;
    }
    entry->name = id;
    entry->width = entry->image.GetWidth();
    entry->height = entry->image.GetHeight();
    // The source records which folder supplied the picture.
    entry->source = source;
    return entry;
}

// Entries are held by unique_ptr and only appended, so a returned pointer stays valid after the
// lock is released, even when the vector grows.
CGraphEntry* CGraphManager::FindImage(const QString& id) const
{
    std::shared_lock guard(m_lock);
    return FindImageUnlocked(id);
}

CGraphEntry* CGraphManager::FindImageUnlocked(const QString& id) const
{
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&id](const auto& entry) { return entry->name == id; });
    return found == m_entries.end() ? nullptr : found->get();
}

CxImage* CGraphManager::GetImage(const QString& id) const
{
    CGraphEntry* entry = FindImage(id);
    return entry == nullptr ? nullptr : &entry->image;
}

const QIcon* CGraphManager::GetIcon(const QString& id)
{
    CGraphEntry* entry = FindImage(id);
    if (entry == nullptr)
        return nullptr;
    // The conversion runs once per entry; later calls answer the same cached icon.
    if (!entry->icon)
        entry->icon = std::make_unique<QIcon>(lutIconFromXImage(entry->image));
    return entry->icon.get();
}

const QPixmap* CGraphManager::GetBitmap(const QString& id)
{
    CGraphEntry* entry = FindImage(id);
    if (entry == nullptr)
        return nullptr;
    // The pixmap is built and cached the same way as the icon.
    if (!entry->bitmap)
        entry->bitmap = std::make_unique<QPixmap>(lutBitmapFromXImage(entry->image));
    return entry->bitmap.get();
}

CIconSet* CGraphManager::FindIconSet(const QString& name)
{
    std::shared_lock guard(m_lock);
    return FindIconSetUnlocked(name);
}

// Answers a copy taken under the shared lock, for readers that should not keep a pointer into the
// store.
std::optional<CIconSet> CGraphManager::CopyIconSet(const QString& name) const
{
    std::shared_lock guard(m_lock);
    const CIconSet* set = FindIconSetUnlocked(name);
    if (set == nullptr)
        return std::nullopt;
    return *set;
}

CIconSet* CGraphManager::FindIconSetUnlocked(const QString& name) const
{
    const auto found =
        std::find_if(m_iconSets.begin(), m_iconSets.end(), [&name](const auto& set) { return set->name == name; });
    return found == m_iconSets.end() ? nullptr : found->get();
}

// The set starts with no images; it is appended under the exclusive lock and then answered as
// found by its name.
CIconSet* CGraphManager::AddIconSet(const QString& name, int32_t placement, zaqIconPrepareProc prepare)
{
    auto set = std::make_unique<CIconSet>();
    set->name = name;
    set->currentStatus = 0;
    set->placement = placement;
    set->prepare = prepare;
    std::unique_lock guard(m_lock);
    m_iconSets.push_back(std::move(set));
    return FindIconSetUnlocked(name);
}

// The set and the image are looked up under one exclusive lock. The image joins the set's status
// images without a status-map entry; the answer is 0 when either name is unknown.
int CGraphManager::AddImageToIconSet(const QString& setName, const QString& id)
{
    std::unique_lock guard(m_lock);
    CIconSet* set = FindIconSetUnlocked(setName);
    CGraphEntry* entry = FindImageUnlocked(id);
    if (set == nullptr || entry == nullptr)
        return 0;
    set->statusImages.push_back(entry);
    return 1;
}

zaqResult CGraphManager::LoadResourceImage(const zaqImageLoad* record)
{
    if (record == nullptr)
        return 0;
    // An id that is already loaded answers 1 without reading the resource again.
    const QString id = FromUtf16(record->id);
    if (FindImage(id) != nullptr)
        return 1;
    if (record->resource == nullptr)
        return 0;
    auto entry = std::make_unique<CGraphEntry>();
    // A resource that cannot be found or decoded answers 0, and nothing is stored.
    if (!entry->image.LoadResource(FindRecordResource(record->module, record->resource), CXIMAGE_FORMAT_PNG))
        return 0;
    entry->name = id;
    entry->width = entry->image.GetWidth();
    entry->height = entry->image.GetHeight();
    entry->source = kResourceSource;
    std::unique_lock guard(m_lock);
    // The id is checked again under the exclusive lock, because another caller may have added it
    // while this one was decoding. The duplicate is then dropped, and the answer is still 1.
    if (FindImageUnlocked(id) == nullptr)
        m_entries.push_back(std::move(entry));
    return 1;
}

// Answers 1 when a set of that name already exists and 0 after adding a new one. With the theme
// flag the files come from "set<prefix>/" under both theme folders; otherwise only the record's
// folder is searched.
zaqResult CGraphManager::LoadIconSet(const zaqIconSetLoad* record)
{
    if (record == nullptr)
        return 0;
    const QString setId = FromUtf16(record->setId);
    if (FindIconSet(setId) != nullptr)
        return 1;
    const QString prefix = FromUtf16(record->prefix);
    QString folder1;
    QString folder2;
    if ((record->flags & zaqIconSetFromTheme) != 0) {
        folder1 = UserThemeFolder() + QStringLiteral("set") + prefix + u'/';
        folder2 = ThemeFolder() + QStringLiteral("set") + prefix + u'/';
    } else {
        folder1 = FromUtf16(record->folder);
    }

    auto set = std::make_unique<CIconSet>();
    set->name = setId;
    set->currentStatus = 0;
    set->placement = record->placement;
    // Status and overlay images are read outside the lock. For prefix "ZAQ", status 4 is read from
    // file "ZAQaway.png" under the id "ZAQ/Icon/away".
    AddImagesToSet(*set, folder1, folder2, prefix, record->statuses, record->statusCount, false);
    AddImagesToSet(*set, folder1, folder2, prefix, record->overlays, record->overlayCount, true);
    std::unique_lock guard(m_lock);
    // If another caller added the same set in the meantime, this one is dropped and the answer is
    // 1.
    if (FindIconSetUnlocked(setId) != nullptr)
        return 1;
    m_iconSets.push_back(std::move(set));
    return 0;
}

// Reads one picture per code and pairs each code with its index in the set's image list. A missing
// picture is skipped, so codes {7, 2} with 2 missing give the map {(7, 0)}.
void CGraphManager::AddImagesToSet(CIconSet& set, const QString& folder1, const QString& folder2, const QString& prefix,
                                   const int32_t* codes, int32_t count, bool overlays)
{
    if (codes == nullptr)
        return;
    auto& images = overlays ? set.overlayImages : set.statusImages;
    auto& map = overlays ? set.overlayMap : set.statusMap;
    const QString kind = overlays ? QStringLiteral("/Overlay/") : QStringLiteral("/Icon/");
    for (int32_t i = 0; i < count; ++i) {
        const QString name = overlays ? overlayToIconName(codes[i]) : statusToIconName(codes[i]);
        std::unique_ptr<CGraphEntry> entry =
            ReadImageFile(folder1, folder2, prefix + name + QStringLiteral(".png"), prefix + kind + name);
        if (!entry)
            continue;
        // The map entry is written before the push, so its index is the position the image takes.
        map.emplace_back(codes[i], static_cast<int32_t>(images.size()));
        // The raw pointer is taken before the entry moves into the store; the entry object itself
        // does not move, so the pointer stays valid.
        images.push_back(entry.get());
        std::unique_lock guard(m_lock);
        m_entries.push_back(std::move(entry));
    }
}
