#pragma once

#include "BaseManager.h"
#include "ProfileInfo.h"
#include "ProgramFolder.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <vector>

// Finds the profiles under the three profile roots (the program folder's "profiles/", the per-user data root's
// "profiles/" and the one that "zaq.ini" beside the program names), keeps their list, selects the one chosen at
// start-up and creates new ones. Answers the folders the rest of the program builds its paths on. Registers
// "ZAQ/Profile/GetName". User-interface thread only.
class CProfileManager : public CBaseManager
{
public:
    // `programDir` is the program folder, ending with '/'.
    explicit CProfileManager(const QString& programDir = RunningProgramFolder());
    ~CProfileManager() override;

    // Rebuilds the list from the program root, the per-user root and the extra root, in this order.
    void LoadProfiles();
    // Makes the listed profile at `index` the current one, loads its avatar and makes its subfolders.
    void SelectProfile(int index);
    // Creates the folder of a new profile (only the request's name and flags are used); 1 created, 0 not.
    int CreateProfile(const CProfileInfo& request);

    QString GetProfileDir() const { return m_current.folder; }
    QString GetProfileName() const { return m_current.name; }
    QString GetProgramDir() const { return m_programDir; }
    QString GetDataRoot() const { return m_dataRoot; }
    const CProfileInfo& GetCurrentProfile() const { return m_current; }
    // The current profile's avatar becomes `picture`, taken from the file `path`.
    void SetAvatar(const QImage& picture, const QString& path);
    // The current profile's avatar becomes its default: the first of the profile's "userTheme/defaultAvatar.png" and
    // the program's "theme/defaultAvatar.png" that loads, else the built-in picture with the path "NULL".
    void LoadDefaultAvatar();
    const std::vector<CProfileInfo>& GetProfiles() const { return m_profiles; }

    QString GetProgramRoot() const { return m_programRoot; }
    QString GetUserRoot() const { return m_userRoot; }
    QString GetExtraRoot() const { return m_extraRoot; }

    // The display name of the profile folder `folderName` under `root`: the first 32 bytes of its ".name" file
    // without line breaks, or the folder name when there is no such file.
    static QString ReadProfileName(const QString& root, const QString& folderName);
    // The item text of a listed profile: its name, its folder's name in parentheses when that differs, and on a
    // second line where it lies.
    static QString ProfileListText(const CProfileInfo& profile);
    // The picture of a profile that has none of its own.
    static constexpr char16_t kBuiltInAvatar[] = u":/zaq/PNG/101.png";

private:
    void ScanRoot(const QString& root, int location);
    void LoadAvatar();
    void MakeSubfolders() const;
    QString CreationRoot(int flags) const;

    QString m_programDir;
    QString m_programRoot;
    QString m_dataRoot;
    QString m_userRoot;
    QString m_extraRoot;
    std::vector<CProfileInfo> m_profiles;
    CProfileInfo m_current;
    zaqServiceHandle m_nameService = 0;
};

// The folder name for a display name: every character but the ASCII letters and digits becomes '_'.
QString MakeFolderName(const QString& displayName);

// "ZAQ/Profile/GetName": wParam a zaqPathRequest, `owner` the profile manager. Copies the current profile's display
// name with its terminator when the buffer holds both and answers its length; answers 0 when the record or its buffer
// is null or the buffer is too small.
zaqResult ProfileGetNameService(zaqWParam wParam, zaqLParam lParam, void* owner);

extern CProfileManager* g_pProfileManager;
