/*
 * Finds user profiles and prepares the one chosen. The constructor sets up to three roots:
 * "profiles/" under the program folder, under the XDG data home, and under the path named in
 * "zaq.ini". It also registers a service that hands out the current profile's name. LoadProfiles
 * lists every subfolder of those roots as a profile, in root order. SelectProfile takes an index
 * into that list: it copies the entry as the current profile, tightens its folder, loads its
 * avatar through a chain of fallbacks and makes its data subfolders. CreateProfile makes a new
 * folder from a display name under a root picked by flags.
 */
#include "ProfileManager.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "PrivateFiles.h"
#include "SafeFile.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqSettings.h"

#include "sys/FileAttributes.h"
#include "sys/PrivateProfile.h"
#include "sys/XdgDirs.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QStringDecoder>

#include <cstring>

CProfileManager* g_pProfileManager = nullptr;

namespace {

const QString kTag = QStringLiteral("PRFL");
// At most this many bytes of a ".name" file are read, so longer names come back shortened.
constexpr qint64 kNameFileBytes = 32;
// The "zaq.ini" path is cut to this many characters before use.
constexpr qsizetype kIniValueLimit = 511;

void Log(const QString& text, int level)
{
    CLogSink::WriteLog(kTag, text, level);
}

// Phases 1 to 3 are the program root, the per-user root and the "zaq.ini" root, in the order the
// constructor settles them.
void LogPhase(int phase, const QString& text)
{
    Log(QStringLiteral("Initialize, phase %1:\r\n\t %2").arg(phase).arg(text), 5);
}

// A name cut after 32 bytes may end inside a character; that character is left out.
QString DecodeNamePrefix(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// Read as PNG only: Qt's reader would otherwise load every image plug-in, to ask each whether it knows the file (or,
// for a missing file, the same name with its extensions).
bool LoadPng(QImage& image, const QString& path)
{
    // The image is cleared first, so any failure leaves a null image; callers act on the answer
    // alone.
    image = QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    image = reader.read();
    return !image.isNull();
}

} // namespace

CProfileManager::CProfileManager(const QString& programDir) : m_programDir(programDir)
{
    // The service is registered with this manager as its owner, and the destructor removes it by
    // the handle kept here; without a function manager no service is registered.
    if (g_pFunctionManager != nullptr)
        m_nameService =
            g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_PROFILE_GET_NAME, ProfileGetNameService, this);

    m_programRoot = m_programDir + QStringLiteral("profiles/");
    // Made with default permissions, unlike the per-user folders below, which MakePrivateFolder
    // makes; a failure, for example on an existing folder, is ignored.
    QDir().mkdir(m_programRoot);
    LogPhase(1, m_programRoot);

    const QString dataHome = XdgDataHome();
    // Without a data home the per-user root stays empty, and ScanRoot skips it later.
    if (dataHome.isEmpty()) {
        LogPhase(2, QStringLiteral("Error"));
    } else {
        m_dataRoot = dataHome + QStringLiteral("/zaq/");
        m_userRoot = m_dataRoot + QStringLiteral("profiles/");
        MakePrivateFolder(m_dataRoot);
        MakePrivateFolder(m_userRoot);
        LogPhase(2, m_userRoot);
    }

    QString extra = GetPrivateProfileStringW(QStringLiteral("zaq"), QStringLiteral("path"), QString(),
                                             m_programDir + QStringLiteral("zaq.ini"))
                        .left(kIniValueLimit);
    // Values of two characters or fewer leave the extra root empty. Example: "/srv/zaq" becomes
    // "/srv/zaq/profiles/"; a trailing slash would give a doubled one, which the replace
    // collapses.
    if (extra.size() > 2) {
        m_extraRoot = extra.append(QStringLiteral("/profiles/")).replace(QStringLiteral("//"), QStringLiteral("/"));
        LogPhase(3, m_extraRoot);
    } else {
        LogPhase(3, QStringLiteral("Skipped, no data"));
    }
}

CProfileManager::~CProfileManager()
{
    if (g_pFunctionManager != nullptr && m_nameService != 0)
        g_pFunctionManager->RemoveService(m_nameService);
}

void CProfileManager::LoadProfiles()
{
    Log(QStringLiteral("Loading profiles..."), 5);
    // The list is rebuilt from scratch, so indices given to SelectProfile refer to the latest
    // load: global profiles first, then local, then user ones.
    m_profiles.clear();
    ScanRoot(m_programRoot, CProfileInfo::kGlobal);
    ScanRoot(m_userRoot, CProfileInfo::kLocal);
    ScanRoot(m_extraRoot, CProfileInfo::kUser);
    Log(QStringLiteral("Loading completed"), 5);
}

void CProfileManager::ScanRoot(const QString& root, int location)
{
    // Empty roots, and any of three characters or fewer, are skipped.
    if (root.size() <= 3)
        return;
    const QFileInfoList folders =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : folders) {
        CProfileInfo profile;
        profile.folderName = entry.fileName();
        profile.name = ReadProfileName(root, profile.folderName);
        profile.folder = root + profile.folderName + QLatin1Char('/');
        profile.flags = location;
        const FileSystemAttributes attributes = GetFileSystemAttributes(profile.folder);
        if (attributes.encrypted)
            profile.flags |= CProfileInfo::kEncrypted;
        if (attributes.compressed)
            profile.flags |= CProfileInfo::kCompressed;
        Log(QStringLiteral("\tFound: ") + profile.name, 5);
        m_profiles.push_back(profile);
    }
}

QString CProfileManager::ReadProfileName(const QString& root, const QString& folderName)
{
    // A missing or unreadable ".name" falls back to the folder's own name, while an existing empty
    // file gives an empty display name.
    QFile file(root + folderName + QStringLiteral("/.name"));
    if (!file.open(QIODevice::ReadOnly))
        return folderName;
    QByteArray bytes = file.read(kNameFileBytes);
    // Example: a 40-byte name is read as 32 bytes and cut earlier at any NUL; line breaks inside
    // it are dropped after decoding.
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    QString name = DecodeNamePrefix(bytes);
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

void CProfileManager::SelectProfile(int index)
{
    Log(QStringLiteral("Selecting profile with LID: %1").arg(index), 4);
    // The request is logged even when the index is out of range; in that case nothing changes.
    if (index < 0 || static_cast<size_t>(index) >= m_profiles.size())
        return;
    // The current profile is a copy, so its avatar lives only there and later calls to
    // LoadProfiles leave it alone.
    m_current = m_profiles[static_cast<size_t>(index)];
    TightenPrivateTree(m_current.folder);
    LoadAvatar();
    MakeSubfolders();
}

void CProfileManager::LoadAvatar()
{
    // avatarPath is set before loading, so on success it names the file the picture came from.
    m_current.avatarPath = m_current.folder + QStringLiteral("_avatar.png");
    if (LoadPng(m_current.avatar, m_current.avatarPath))
        return;
    Log(QStringLiteral("\tAvatar not detected, defaulting to theme avatar"), 4);
    LoadDefaultAvatar();
}

void CProfileManager::SetAvatar(const QImage& picture, const QString& path)
{
    m_current.avatar = picture;
    m_current.avatarPath = path;
}

void CProfileManager::LoadDefaultAvatar()
{
    // The profile's own theme is tried first, then the program's theme; avatarPath ends up naming
    // the one that loaded.
    const QString fallbacks[] = {m_current.folder + QStringLiteral("userTheme/defaultAvatar.png"),
                                 m_programDir + QStringLiteral("theme/defaultAvatar.png")};
    for (const QString& fallback : fallbacks) {
        m_current.avatarPath = fallback;
        if (LoadPng(m_current.avatar, fallback))
            return;
    }
    // When both fail, avatarPath becomes "NULL" and the picture is read from kBuiltInAvatar.
    m_current.avatarPath = QStringLiteral("NULL");
    LoadPng(m_current.avatar, QString::fromUtf16(kBuiltInAvatar));
}

void CProfileManager::MakeSubfolders() const
{
    const struct
    {
        const char* name;
        const char* logLine;
    } subfolders[] = {{".db", "\tDB directory created"},
                      {".archive", "\tArchive directory created"},
                      {".cache", "\tCache directory created"}};
    for (const auto& subfolder : subfolders) {
        const QString path = m_current.folder + QLatin1String(subfolder.name);
        // mkdir fails on a folder that already exists, so each line is logged only when the folder
        // is made by this call.
        if (QDir().mkdir(path, kPrivateFolderPermissions))
            Log(QLatin1String(subfolder.logLine), 5);
    }
}

QString CProfileManager::CreationRoot(int flags) const
{
    // The program-root bit wins when both bits are set. With neither, the "zaq.ini" root is used,
    // and that root may be empty.
    if ((flags & CProfileInfo::kCreateInProgramRoot) != 0)
        return m_programRoot;
    if ((flags & CProfileInfo::kCreateInUserRoot) != 0)
        return m_userRoot;
    return m_extraRoot;
}

int CProfileManager::CreateProfile(const CProfileInfo& request)
{
    const QString root = CreationRoot(request.flags);
    if (root.isEmpty())
        return 0;
    const QString folder = root + MakeFolderName(request.name);
    // Fails when the folder exists, so two display names that map to the same folder name cannot
    // both be created; for example "Jan Nowak" and "Jan-Nowak" both give "Jan_Nowak".
    if (!QDir().mkdir(folder, kPrivateFolderPermissions))
        return 0;

    // The display name is stored in UTF-8, and ReadProfileName reads back only its first 32 bytes.
    WriteFileAtomically(folder + QStringLiteral("/.name"), request.name.toUtf8());
    // Linux has no general way to have a file system encrypt or compress one folder.
    if ((request.flags & CProfileInfo::kEncrypted) != 0)
        Log(QStringLiteral("Folder encryption is not available on this system, the profile folder stays as it is"), 0);
    if ((request.flags & CProfileInfo::kCompressed) != 0)
        Log(QStringLiteral("Folder compression is not available on this system, the profile folder stays as it is"), 0);
    return 1;
}

QString CProfileManager::ProfileListText(const CProfileInfo& profile)
{
    QString text = profile.name;
    if (profile.name != profile.folderName)
        text += QStringLiteral(" (") + profile.folderName + QLatin1Char(')');
    text += QStringLiteral("\r\n");
    // Only the location bits decide the second line, and kUser or no location bit reads as a user
    // profile. Example: "Jan Nowak" in folder "Jan_Nowak" under the program root gives "Jan Nowak
    // (Jan_Nowak)\r\n Profil globalny".
    switch (profile.flags & (CProfileInfo::kLocal | CProfileInfo::kGlobal | CProfileInfo::kUser)) {
    case CProfileInfo::kLocal:
        return text + QStringLiteral(" Profil lokalny");
    case CProfileInfo::kGlobal:
        return text + QStringLiteral(" Profil globalny");
    default:
        return text + QStringLiteral(" Profil użytkownika");
    }
}

QString MakeFolderName(const QString& displayName)
{
    QString folderName = displayName;
    // Works on UTF-16 units and keeps only ASCII letters and digits, so "Żaneta" becomes "_aneta",
    // and a character outside the basic plane becomes two underscores.
    for (QChar& c : folderName) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!kept)
            c = QLatin1Char('_');
    }
    return folderName;
}

zaqResult ProfileGetNameService(zaqWParam wParam, zaqLParam, void* owner)
{
    // wParam carries a zaqPathRequest, and owner is the manager passed when the service was
    // registered.
    const auto* request = reinterpret_cast<const zaqPathRequest*>(wParam);
    const auto* manager = static_cast<const CProfileManager*>(owner);
    if (request == nullptr || request->buffer == nullptr || manager == nullptr)
        return 0;
    const QString name = manager->GetProfileName();
    // capacity counts UTF-16 units including the terminator. For example, "Dom" needs at least 4
    // units, copies 8 bytes and answers 3. A failure and an empty name both answer 0.
    if (request->capacity < name.size() + 1)
        return 0;
    // utf16() is null-terminated, so copying name.size() + 1 units copies the terminator too.
    std::memcpy(request->buffer, name.utf16(), static_cast<size_t>(name.size() + 1) * sizeof(char16_t));
    return name.size();
}
