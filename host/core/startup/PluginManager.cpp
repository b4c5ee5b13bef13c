/*
 * Finds plug-in libraries and drives their life cycle. The constructor works out three folders
 * from the profile manager and "zaq.ini". ScanAll walks them from the highest priority (extra, 3)
 * down to the program folder (1), so IsDuplicate can reject a library of the same name found later
 * in a lower folder. LoadSettings has to follow the scan, because it drops the settings of every
 * file not in the entry list. StartAll then starts or releases each loaded entry according to its
 * "auto" attribute. Shutdown, which the destructor also runs, stops and releases every entry and
 * forgets the settings without saving them.
 */
#include "PluginManager.h"

#include "EventManager.h"
#include "HostTable.h"
#include "LogSink.h"
#include "ProfileManager.h"
#include "XmlFile.h"
#include "zaq/zaqServiceNames.h"

#include "sys/PrivateProfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

CPluginManager* g_pPluginManager = nullptr;

namespace {

const QString kTag = QStringLiteral("PLMG");
const QString kSettingsFile = QStringLiteral("plugsett.xml");
const QString kRoot = QStringLiteral("plugsett");
const QString kPlug = QStringLiteral("plug");
const QString kFile = QStringLiteral("file");
const QString kAuto = QStringLiteral("auto");
const QString kPlugins = QStringLiteral("plugins/");
constexpr qsizetype kIniValueLimit = 260;
constexpr qsizetype kShortestName = 7; // one character before ".plug" is not a plug-in
// The loader reports why a library failed in words only (dlerror); the error line keeps its number slot.
constexpr int kNoErrorNumber = 0;

void Log(const QString& text, int level)
{
    CLogSink::WriteLog(kTag, text, level);
}

// Answers the "plugins/" folder under the path in the "zaq" section of "zaq.ini", or empty when
// that value has two characters or fewer; the value is cut to 260 characters first. Every "//" is
// collapsed, so "/opt/zaq/" becomes "/opt/zaq//plugins/" and then "/opt/zaq/plugins/".
QString ExtraFolderFromIni(const QString& programDir)
{
    QString extra = GetPrivateProfileStringW(QStringLiteral("zaq"), QStringLiteral("path"), QString(),
                                             programDir + QStringLiteral("zaq.ini"))
                        .left(kIniValueLimit);
    if (extra.size() <= 2)
        return {};
    return extra.append(QLatin1Char('/') + kPlugins).replace(QStringLiteral("//"), QStringLiteral("/"));
}

} // namespace

CPluginManager::CPluginManager(const zaqHostTable* hostTable) : m_pHostTable(hostTable)
{
    // Without a profile manager all three folders stay empty, and ScanAll then finds nothing.
    if (g_pProfileManager != nullptr) {
        const QString programDir = g_pProfileManager->GetProgramDir();
        m_strProgramFolder = programDir + kPlugins;
        m_strDataRootFolder = g_pProfileManager->GetDataRoot() + kPlugins;
        m_strExtraFolder = ExtraFolderFromIni(programDir);
    }
    Log(QStringLiteral("Detected paths:\r\n\t") + m_strProgramFolder + QStringLiteral("\r\n\t") + m_strDataRootFolder +
            QStringLiteral("\r\n\t") + m_strExtraFolder,
        5);
}

CPluginManager::~CPluginManager()
{
    Shutdown();
}

void CPluginManager::ScanAll()
{
    // The order matters: IsDuplicate rejects only names already found in a folder of higher
    // priority, so the highest folder has to be scanned first.
    if (m_strExtraFolder.size() > 2)
        ScanFolder(m_strExtraFolder, kExtraFolder);
    ScanFolder(m_strDataRootFolder, kDataRootFolder);
    ScanFolder(m_strProgramFolder, kProgramFolder);
}

void CPluginManager::ScanFolder(const QString& folder, int priority)
{
    if (folder.isEmpty())
        return;
    // The listing matches the pattern case-sensitively, so "X.PLUG" is not found, while duplicates
    // are compared ignoring case.
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.plug")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    for (const QString& name : names) {
        if (name.size() < kShortestName)
            continue;
        // Example: a "chat.plug" kept from the extra folder (3) makes a "Chat.plug" in the data
        // root (2) a duplicate, since 3 > 2.
        if (IsDuplicate(name, priority)) {
            Log(QStringLiteral("\tRejecting: %1, duplicate").arg(name), 5);
            continue;
        }
        auto entry = std::make_unique<CPluginEntry>();
        // Libraries that fail are still added, with the loader's message as their description, so
        // the plug-ins page can list them.
        if (entry->LoadFrom(folder + name) != 0) {
            Log(QStringLiteral("\tFound: ") + entry->fileName + QStringLiteral(" (") + entry->name + u')', 5);
        } else {
            Log(QStringLiteral("\tError: %1 (%2): %3").arg(entry->fileName).arg(kNoErrorNumber).arg(entry->LastError()),
                0);
            entry->description = entry->LastError();
        }
        entry->priority = priority;
        m_entries.push_back(std::move(entry));
    }
}

// The comparison is strict, so entries of the same folder never match; two names in one folder
// that differ only in case are both kept.
bool CPluginManager::IsDuplicate(const QString& fileName, int priority) const
{
    for (const auto& entry : m_entries)
        if (entry->priority > priority && entry->fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CPluginManager::SettingsPath() const
{
    return (g_pProfileManager != nullptr ? g_pProfileManager->GetProfileDir() : QString()) + kSettingsFile;
}

int CPluginManager::LoadSettings()
{
    const QString path = SettingsPath();
    // A missing or unreadable file answers 0 and leaves the settings held so far untouched.
    if (!QFileInfo(path).isReadable())
        return 0;
    CXmlElement root = LoadXmlFile(path, XmlBackup::None);
    // When parsing fails, the settings held before are kept, they are still pruned below, and the
    // call still answers 1.
    if (root.valid != 0) {
        m_settings = std::move(root);
        Log(QStringLiteral("Plugin settings loaded (%1 items)").arg(m_settings.children.size()), 5);
    }
    auto& children = m_settings.children;
    // erase hands back the next element, so the iterator advances only on the kept branch. The
    // file match here is case-sensitive, unlike IsDuplicate.
    for (auto child = children.begin(); child != children.end();) {
        const QString file = child->GetAttribute(kFile, QString());
        const bool listed = std::any_of(m_entries.begin(), m_entries.end(),
                                        [&file](const auto& entry) { return entry->fileName == file; });
        if (listed) {
            ++child;
            continue;
        }
        Log(QStringLiteral("Erased settings for: ") + file, 5);
        child = children.erase(child);
    }
    return 1;
}

int CPluginManager::SaveSettings()
{
    if (m_settings.valid == 0)
        return 0;
    SaveXmlFile(SettingsPath(), m_settings, XmlBackup::None);
    return 1;
}

int CPluginManager::SetAutoStart(const QString& fileName, int value)
{
    // The first call on empty settings turns them into a "plugsett" root, so SaveSettings writes
    // them afterwards.
    if (m_settings.valid == 0) {
        m_settings.valid = 1;
        m_settings.name = kRoot;
    }
    if (CXmlElement* plug = m_settings.FindChildByAttribute(kPlug, kFile, fileName)) {
        plug->SetAttributeInt(kAuto, value);
        return 1;
    }
    CXmlElement plug;
    plug.name = kPlug;
    plug.valid = 1;
    plug.SetAttribute(kFile, fileName);
    plug.SetAttributeInt(kAuto, value);
    m_settings.children.push_back(std::move(plug));
    return 0;
}

int CPluginManager::AutoStartOf(const QString& fileName) const
{
    const QString value = m_settings.GetChildByAttribute(kPlug, kFile, fileName).GetAttribute(kAuto, QString());
    // A missing element or attribute gives an empty string, which strtol reads as 0, meaning no
    // automatic start; "1" gives 1.
    return static_cast<int>(std::strtol(value.toUtf8().constData(), nullptr, 10));
}

int CPluginManager::StartAll()
{
    for (const auto& entry : m_entries) {
        // Only loaded entries are considered; running and failed ones are left as they are.
        if (entry->GetState() != CPluginEntry::kLoaded)
            continue;
        if (AutoStartOf(entry->fileName) != 0)
            entry->Start(zaqLoadAtStartup, m_pHostTable);
        else
            entry->Unload();
    }
    // Without an event manager the plug-ins are still started, but the call answers 0.
    if (g_pEventManager == nullptr)
        return 0;
    return g_pEventManager->FireEvent(ZAQ_EVENT_PLUGINS_LOADED, 0, 0);
}

int CPluginManager::StartPlugin(int index)
{
    return GetPlugin(index).Start(zaqLoadByUser, m_pHostTable);
}

void CPluginManager::StopPlugin(int index)
{
    GetPlugin(index).Stop(zaqLoadByUser);
}

void CPluginManager::Shutdown()
{
    // Stop comes first so a running plug-in is told to unload; Unload then releases any library
    // Stop left loaded.
    for (const auto& entry : m_entries) {
        entry->Stop(zaqLoadHostShutdown);
        entry->Unload();
    }
    m_entries.clear();
    m_settings.Clear();
}

void CreatePluginManager()
{
    // The manager keeps this host table and hands it to every plug-in it starts.
    g_pPluginManager = new CPluginManager(HostTable());
}

void DeletePluginManager()
{
    // Deleting runs the destructor, which shuts every plug-in down.
    delete g_pPluginManager;
    g_pPluginManager = nullptr;
}
