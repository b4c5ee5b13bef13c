#pragma once

#include <QString>

#include <functional>

class CMenuManager;
class QUrl;
class QWidget;

// What the host's menu procedures do outside the menus; the start-up gives the program's, tests their own.
struct HostMenuActions
{
    std::function<QWidget*()> mainWindow;
    // Ends the event loop; the shutdown follows.
    std::function<void()> quit;
    std::function<void(const QString& program)> requestRestart;
    std::function<void(const QUrl& url)> openUrl;
    // A Yes/No question with a question icon; true unless the answer is No.
    std::function<bool(const QString& title, const QString& text)> askYesNo;
    std::function<void()> showLogWindow;
    std::function<void()> showProtocolConsole;
    std::function<void()> showOptions;
    std::function<void()> showFileTransfers;
    // Opens the archive window showing one contact, or every contact for an empty id.
    std::function<void(const QString& contactId, const QString& netClass)> showArchive;
    std::function<void()> showAbout;
    // Begins an update check the user asked for.
    std::function<void()> checkForUpdates;
};

// The host's stored menus ("ZAQ/Menu/Main" and its pop-ups, the status menu, the tray and tab menus), its items in
// them and in the contact menus, and the rebuild hook that offers a peer's description. User-interface thread only.
void AddHostMenus(CMenuManager& menus, HostMenuActions actions);
// Unhooks the rebuild hook and forgets the actions.
void RemoveHostMenus();

// The status a set-status item sets: its id's last part as a status name, 1 for any other text.
int32_t StatusOfItemId(const QString& itemId);
// The text shown for a status number: its name for 0 (none) to 7 (unavailable), "Nieznany" for any other.
QString StatusCaption(int32_t status);
// Whether the contact menu offers to follow a link of the description.
bool DescriptionOffersLink(const QString& description);
// The link of a description that following it opens: an http or https address ("www." links get "http://"), or
// empty when there is none.
QString DescriptionLink(const QString& description);
// The address of the maker's web page `page` (1 help, 2 bug reports, 3 donations, 4 forum).
QString WebPageAddress(int page);
