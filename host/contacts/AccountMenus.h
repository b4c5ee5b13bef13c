#pragma once

#include <QString>

// The menu registry as the protocol registry uses it: each account's status pop-up ("net class/net id/Menu") in the
// status menu, which the account's protocol fills with its own status items.
class IAccountMenus
{
public:
    virtual ~IAccountMenus() = default;

    // Creates the stored pop-up menu `path` and adds it to the status menu under `caption`.
    virtual void AddAccountMenu(const QString& path, const QString& caption) = 0;
    virtual void SetAccountMenuCaption(const QString& path, const QString& caption) = 0;
    // Removes every item named `path` from every menu, and the menu itself.
    virtual void RemoveAccountMenu(const QString& path) = 0;
    // The image of the tray menu's status item.
    virtual void SetStatusImage(const QString& imageName) = 0;
};
