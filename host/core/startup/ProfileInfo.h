#pragma once

#include <QImage>
#include <QString>

// One profile: a folder that holds one user's settings store, data files, archive and cache.
class CProfileInfo
{
public:
    // Where a listed profile lies, and what the file system does to its folder.
    static constexpr int kLocal = 1;  // under the per-user root ("Profil lokalny")
    static constexpr int kGlobal = 2; // under the program root ("Profil globalny")
    static constexpr int kUser = 4;   // under the root named by "zaq.ini" ("Profil użytkownika")
    static constexpr int kEncrypted = 0x10;
    static constexpr int kCompressed = 0x20;

    // Where a profile asked for by CProfileManager::CreateProfile goes (these differ from the location flags above);
    // with neither it goes under the root named by "zaq.ini". kEncrypted and kCompressed ask for those.
    static constexpr int kCreateInProgramRoot = 1;
    static constexpr int kCreateInUserRoot = 2;

    QString folder;     // ends with '/'
    QString name;       // the display name: the folder's ".name", else the folder's own name
    QString folderName; // the folder's own name
    QImage avatar;      // loaded only for the current profile
    QString avatarPath; // the file the avatar came from, or "NULL" for the built-in picture
    int flags = 0;
};
