#pragma once

#include "PluginEntry.h"
#include "XmlElement.h"
#include "zaq/zaqHostTable.h"

#include <QString>

#include <memory>

class CListCtrl;
#include <vector>

// Finds the plug-in libraries ("*.plug") in the plug-in folders, keeps one entry per library, reads which plug-ins
// start with the host from the profile's "plugsett.xml", starts them at start-up and stops every plug-in at
// shutdown. Reaches the folders through the profile manager. User-interface thread only.
class CPluginManager
{
public:
    static constexpr int kProgramFolder = 1;
    static constexpr int kDataRootFolder = 2;
    static constexpr int kExtraFolder = 3;

    explicit CPluginManager(const zaqHostTable* hostTable);
    ~CPluginManager();

    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    // Scans the extra folder (when it is longer than 2 characters), then the data root's, then the program's.
    void ScanAll();
    // Adds the plug-ins of one folder; a library already found in a folder of higher priority is rejected.
    void ScanFolder(const QString& folder, int priority);

    // Reads "plugsett.xml" from the profile folder and drops the settings of plug-ins that were not found; 1 when
    // the file could be read, else 0. A damaged file is kept aside, so the next save does not overwrite it.
    int LoadSettings();
    // 0 when nothing was ever loaded or set, else 1 (also when the file could not be written).
    int SaveSettings();
    // 1 when the plug-in had a settings element already, 0 when one was added.
    int SetAutoStart(const QString& fileName, int value);

    // The boot start: starts every loaded plug-in marked for automatic start, releases the other loaded ones, then
    // fires "ZAQ/OnPluginsLoaded" and answers what the event answered.
    int StartAll();
    int StartPlugin(int index);
    void StopPlugin(int index);
    // Stops every plug-in with reason 4 and releases every library; "plugsett.xml" is not written.
    void Shutdown();

    // Refills the plug-ins page's list: one row per entry in list order, in the group of its type (types above 8 in
    // group 2), with the file name without its extension, the name, the state text and the start mode; the row's
    // data is the entry's index. Built with the option pages (zaqoptions).
    void FillPluginList(CListCtrl* list) const;

    // `index` must lie within the list.
    CPluginEntry& GetPlugin(int index) { return *m_entries[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(m_entries.size()); }

    QString ProgramFolder() const { return m_strProgramFolder; }
    QString DataRootFolder() const { return m_strDataRootFolder; }
    QString ExtraFolder() const { return m_strExtraFolder; }
    const CXmlElement& Settings() const { return m_settings; }

private:
    bool IsDuplicate(const QString& fileName, int priority) const;
    int AutoStartOf(const QString& fileName) const;
    QString SettingsPath() const;

    const zaqHostTable* m_pHostTable;
    QString m_strProgramFolder;
    QString m_strDataRootFolder;
    QString m_strExtraFolder;
    std::vector<std::unique_ptr<CPluginEntry>> m_entries;
    CXmlElement m_settings;
};

extern CPluginManager* g_pPluginManager;

void CreatePluginManager();
void DeletePluginManager();
