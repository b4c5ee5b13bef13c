#pragma once

#include <QString>

#include <functional>

// What the settings and path services need to know of the current profile. The start-up wires it to the profile
// manager.
struct SettingsProfileFolders
{
    std::function<QString()> profileDir; // the current profile's folder, ending with '/'
};

// Registers, in this order: "ZAQ/Settings/GetMyConfigFile", "ZAQ/Settings/Init", "ZAQ/Settings/Destroy",
// "ZAQ/Settings/Read", "ZAQ/Settings/Write", "ZAQ/Settings/Set", "ZAQ/Settings/Get", "ZAQ/Settings/SetKey",
// "ZAQ/Info/GetCacheDir" and "ZAQ/Info/GetProfileDir".
//
// A store handle is the address of a store that "ZAQ/Settings/Init" made. The services accept only handles of stores
// that are open (made and not yet destroyed) and answer any other handle as they answer a null one, so a stale handle
// never reaches freed memory. Stores are shared while a call uses them, so a store destroyed on one thread outlives a
// call running on another.
void RegisterSettingsServices(SettingsProfileFolders folders);

// The name of a module's settings file: the module's file name without its folder and without every occurrence of
// its extension (a leading dot starts none), then "." and `suffix`. "corvet.plug" with "config" gives "corvet.config".
QString ConfigFileNameOfModule(const QString& moduleFilePath, const QString& suffix);
