/*
 * Loads the host's own pictures into the image store in a fixed order: logo rows, the status set
 * "ZAQ/Icon", then group, conference and tool rows, with decoration icon sets built from images
 * already loaded. Each file is looked up in the user's theme folder first and then the program's.
 * StartBuiltinImagePrefetch can read the same files from the program theme before the profile is
 * known; StartImageStore hands that prefetch to the store for the load and drops it afterwards.
 * phoneIconPrepare serves the two phone decoration sets through the extended-field reader that
 * SetExtendedFieldReader installs.
 */
#include "BuiltinImages.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "ModulesManager.h"
#include "UIToolTip.h"
#include "mortar/TextConvert.h"

#include <array>
#include <span>

namespace {

// Stays empty until SetExtendedFieldReader is called; while it is empty, phoneIconPrepare answers
// 0 to every hint.
ExtendedFieldReader g_readExtendedField;

struct BuiltinImage
{
    const char16_t* id;
    const char16_t* file;
};

// The host status set's codes in load order; each code is named through statusToIconName, so 7
// becomes "unavailable".
constexpr std::array<int32_t, 7> kHostStatuses{7, 2, 3, 4, 5, 6, 1};
// The prefix names both the set's folder and its files: status 7 is read from
// "setZAQ/ZAQunavailable.png".
constexpr const char16_t* kHostStatusPrefix = u"ZAQ";

// Each row gives an image id and its file name relative to a theme folder.
constexpr BuiltinImage kLogoImages[] = {
    {u"Image/Background", u"logoBackground.png"},
    {u"Image/IconMain48", u"logoIcon48.png"},
    {u"Image/IconMain32", u"logoIcon32.png"},
    {u"Image/IconMain16", u"logoIcon16.png"},
    {u"IC/Tn/On", u"iconTnOn.png"},
    {u"IC/Tn/Off", u"iconTnOff.png"},
    {u"IC/Phone", u"iconPhone.png"},
    {u"IC/Mobile", u"iconMobile.png"},
    {u"IC/Open", u"iconOpen.png"},
    {u"Image/Mail", u"iconMail.png"},
    {u"Image/IP", u"iconIP.png"},
    {u"Image/NOL", u"iconNotOnList.png"},
};
constexpr BuiltinImage kGroupImages[] = {
    {u"IC/Group/Opened", u"iconGroupOpened.png"},
    {u"IC/Group/Closed", u"iconGroupClosed.png"},
    {u"IC/Meta/Opened", u"iconMetaOpened.png"},
    {u"IC/Meta/Closed", u"iconMetaClosed.png"},
};
constexpr BuiltinImage kConferenceImages[] = {
    {u"Image/TabNormal", u"iconTabNormal.png"}, {u"Image/TabEvent", u"iconTabEvent.png"},
    {u"IC/Conf/User", u"iconChatUser.png"},     {u"IC/Conf/Owner", u"iconChatOwner.png"},
    {u"IC/Conf/Operator", u"iconChatOper.png"}, {u"IC/Conf/SuperUser", u"iconChatSuperUser.png"},
};
constexpr BuiltinImage kToolImages[] = {
    {u"IC/Encryption", u"iconEncryption.png"},
    {u"Image/Chat", u"iconChat.png"},
    {u"Image/Message", u"iconMessage.png"},
    {u"Image/SendFile", u"iconSendFile.png"},
    {u"Image/SendPicture", u"iconSendPicture.png"},
    {u"Image/Settings", u"iconSettings.png"},
    {u"Image/Exit", u"iconExit.png"},
    {u"Image/Console", u"iconConsole.png"},
    {u"Image/Web", u"iconWeb.png"},
    {u"Image/Archive", u"iconArchive.png"},
    {u"Image/Copy", u"iconCopy.png"},
    {u"Image/Warning32", u"iconWarning32.png"},
    {u"Image/Plugin", u"iconPlugin.png"},
    {u"Image/Plugin32", u"iconPlugin32.png"},
    {u"Image/Network", u"iconNetwork.png"},
    {u"Image/Donate", u"iconDonate.png"},
    {u"Image/Clear", u"iconClear.png"},
    {u"Image/TabClose", u"iconTabClose.png"},
    {u"Image/DefaultAvatar", u"defaultAvatar.png"},
};

// The theme folders are read once per call. Each row then loads on its own, so a failed row only
// flags the store and the following rows still load.
template <size_t N> void LoadRows(CGraphManager& store, const BuiltinImage (&rows)[N])
{
    const QString userTheme = store.UserThemeFolder();
    const QString theme = store.ThemeFolder();
    for (const BuiltinImage& row : rows)
        store.LoadImageFile(userTheme, theme, QString::fromUtf16(row.file), QString::fromUtf16(row.id));
}

// The images must already be in the store, because AddImageToIconSet skips an id it cannot find.
// Images join the set in list order, so the first listed gets index 0.
void AddDecorationSet(CGraphManager& store, const char16_t* name, int32_t placement, zaqIconPrepareProc prepare,
                      std::initializer_list<const char16_t*> images)
{
    store.AddIconSet(QString::fromUtf16(name), placement, prepare);
    for (const char16_t* image : images)
        store.AddImageToIconSet(QString::fromUtf16(name), QString::fromUtf16(image));
}

void LoadHostStatusSet(CGraphManager& store)
{
    // The record is zero-initialised, so its overlay list is null and LoadIconSet loads no
    // overlays for this set.
    zaqIconSetLoad record{};
    record.size = sizeof(record);
    record.flags = zaqIconSetFromTheme;
    record.statuses = kHostStatuses.data();
    record.statusCount = static_cast<int32_t>(kHostStatuses.size());
    // The theme flag makes LoadIconSet search "setZAQ/" under the user's theme folder and then the
    // program's.
    record.placement = 1;
    record.setId = u"ZAQ/Icon";
    record.prefix = kHostStatusPrefix;
    store.LoadIconSet(&record);
}

// The files of the host's own pictures, relative to a theme folder.
QStringList BuiltinImageFiles()
{
    using Rows = std::span<const BuiltinImage>;
    QStringList files;
    // The list mirrors the files loadBuiltinImages reads. A file left out here is still read from
    // disk when the load reaches it.
    for (const Rows rows : {Rows(kLogoImages), Rows(kGroupImages), Rows(kConferenceImages), Rows(kToolImages)})
        for (const BuiltinImage& row : rows)
            files << QString::fromUtf16(row.file);
    // For status 1 this gives "setZAQ/" + "ZAQ" + "available" + ".png", the same relative path
    // that LoadIconSet builds for the set.
    const QString statusSet = QStringLiteral("set") + QString::fromUtf16(kHostStatusPrefix) + u'/';
    for (const int32_t status : kHostStatuses)
        files << statusSet + QString::fromUtf16(kHostStatusPrefix) + statusToIconName(status) + QStringLiteral(".png");
    return files;
}

} // namespace

std::shared_ptr<CImagePrefetch> StartBuiltinImagePrefetch(const QString& programDir)
{
    QStringList paths = BuiltinImageFiles();
    // The prefetch is keyed by full path, and the store asks it with its own folder plus the file
    // name. These paths only help where ThemeFolder() builds the same path.
    const QString theme = programDir + QStringLiteral("theme/");
    for (QString& path : paths)
        path.prepend(theme);
    return std::make_shared<CImagePrefetch>(std::move(paths));
}

// The order matters: each decoration set refers to images loaded by the rows before it.
void loadBuiltinImages(CGraphManager& store)
{
    LoadRows(store, kLogoImages);
    LoadHostStatusSet(store);
    LoadRows(store, kGroupImages);
    // Closed comes before opened, so index 0 of the group sets is the closed picture.
    AddDecorationSet(store, u"IC/Group", 2, nullptr, {u"IC/Group/Closed", u"IC/Group/Opened"});
    AddDecorationSet(store, u"IC/Meta", 2, nullptr, {u"IC/Meta/Closed", u"IC/Meta/Opened"});
    AddDecorationSet(store, u"IC/Phone", 2, &phoneIconPrepare, {u"IC/Phone"});
    AddDecorationSet(store, u"IC/Mobile", 2, &phoneIconPrepare, {u"IC/Mobile"});
    AddDecorationSet(store, u"IC/Open", 2, nullptr, {u"IC/Open"});
    LoadRows(store, kConferenceImages);
    AddDecorationSet(store, u"IC/ConfUserStatus", 1, nullptr,
                     {u"IC/Conf/User", u"IC/Conf/Owner", u"IC/Conf/Operator", u"IC/Conf/SuperUser"});
    AddDecorationSet(store, u"IC/IP", 2, nullptr, {u"Image/IP"});
    AddDecorationSet(store, u"IC/NOL", 2, nullptr, {u"Image/NOL"});
    LoadRows(store, kToolImages);
}

bool StartImageStore(const QString& profileDir, const QString& programDir, CGraphManager::ErrorBox showError,
                     std::shared_ptr<CImagePrefetch> prefetch)
{
    CLogSink::WriteLog(QStringLiteral("MMDL"), QStringLiteral("Loading graphics"), 5);
    auto* store = g_pModulesManager->Register(new CGraphManager(profileDir, programDir, std::move(showError)),
                                              QStringLiteral("GrapMan"), &g_pGraphManager);
    // Without a prefetch from the caller, one is started here, so the built-in load always goes
    // through a prefetch.
    store->UsePrefetch(prefetch != nullptr ? std::move(prefetch) : StartBuiltinImagePrefetch(programDir));
    loadBuiltinImages(*store);
    // The store lets go of the prefetch after the built-in load, so later image loads read
    // straight from disk.
    store->DropPrefetched();
    // Any failed row has already shown its error box; the flag only decides the answer.
    if (store->ImageFailed())
        return false;
    CLogSink::WriteLog(QStringLiteral("MMDL"), QStringLiteral("Graphics loaded"), 5);
    return true;
}

zaqResult phoneIconPrepare(zaqHintRequest* record, zaqWParam)
{
    if (record == nullptr)
        return 0;
    // The set name in `where` picks the field: "IC/Phone" reads "phone", and any other set reads
    // "cell".
    const bool phone = FromUtf16(record->where) == QStringLiteral("IC/Phone");
    switch (record->kind) {
    case zaqIconPrepareHint: {
        if (record->contact == nullptr || record->text == nullptr || !g_readExtendedField)
            return 0;
        const zaqContactId& contact = *record->contact;
        const QString value =
            g_readExtendedField(FromUtf16(contact.contactId), FromUtf16(contact.netClass), contact.netId,
                                phone ? QStringLiteral("phone") : QStringLiteral("cell"), QString());
        if (value.isEmpty())
            return 0;
        // The hint goes into the caller's QString through `text`, escaped for the tooltip; 1 tells
        // the caller that a hint was added.
        static_cast<QString*>(record->text)->append(CUIToolTip::EscapeText(value));
        return 1;
    }
    case zaqIconPrepareActivate:
        if (g_pFunctionManager == nullptr)
            return 0;
        // The service's own result is returned; the contact and the set name travel as its
        // parameters.
        return g_pFunctionManager->CallService(phone ? u"EXT/Phone/Prepare" : u"EXT/Cell/Prepare",
                                               reinterpret_cast<zaqWParam>(record->contact),
                                               reinterpret_cast<zaqLParam>(record->where));
    default:
        return 0;
    }
}

void SetExtendedFieldReader(ExtendedFieldReader reader)
{
    g_readExtendedField = std::move(reader);
}
