#pragma once

#include "BaseManager.h"

#include <QString>

#include <functional>
#include <optional>

struct zaqContactId;
struct zaqMessage;

// What the formatter needs of the rest of the program: the contact-list entry of a line's contact, the own
// profile's avatar and the built-in default avatar. Avatar paths are files; an empty path means no valid avatar.
struct ThemeSources
{
    struct Contact
    {
        QString displayName;
        QString avatarPath;
    };
    std::function<std::optional<Contact>(const QString& contactId, const QString& netClass)> findContact;
    std::function<QString()> ownAvatarPath;
    std::function<QString()> defaultAvatarPath;
};

// The chat theme: the nine templates of "chatTheme.html", loaded once (the user's "userTheme/htmlChat/" first, else
// the program's "theme/htmlChat/"), and the line formatter that fills them. Every value put into a template is
// escaped for HTML, quotes included; "%path%" and "%avatar%" become file:// URLs. All placeholders are filled in one
// pass, so a value (a name holding "%text%", say) is never filled in turn; only the values the template asks for are
// made. Loading runs at start-up, formatting on the user-interface thread; the templates never change after loading.
class CThemeParser : public CBaseManager
{
public:
    // Kinds of line and document (Format).
    enum Kind
    {
        kDocument = 0,
        kFullReceived = 1,
        kFullSent = 2,
        kPartReceived = 3,
        kPartSent = 4,
        kWarning = 5,
        kError = 6,
        kInfo = 7,
        kHeader = 8,
        kFooter = 9
    };

    // The host's theme: the current profile's and the program's folders, the image store's default avatar, and
    // senders found by `findContact` (the contact list's look-up; without it no sender is found).
    explicit CThemeParser(const QString& fileName, decltype(ThemeSources::findContact) findContact = {});
    // `profileDir` and `programDir` end with '/'.
    CThemeParser(const QString& fileName, const QString& profileDir, const QString& programDir, ThemeSources sources);
    ~CThemeParser() override;

    // The HTML of a line or document of `kind`. Without a message only "%path%" is filled. `sender` is the own
    // account's identity for a line the user sent; its pointer-sized field after the net id carries the own display
    // name. `escape` nonzero: the message text is plain text.
    QString Format(int kind, const zaqMessage* message, const zaqContactId* sender, int escape) const;

    // The folder of the loaded theme, ending with '/'; empty when no theme was found.
    QString ThemeFolder() const { return m_themeFolder; }

private:
    // The sender's values of a line, escaped, and its avatar's file.
    struct LineSender
    {
        QString name;
        QString id;
        QString avatarPath;
    };

    bool Load(const QString& path);
    QString Template(int kind) const;
    static QString PreparedText(const zaqMessage& message, int escape);
    LineSender Sender(const zaqMessage& message, const zaqContactId* sender) const;
    QString AvatarUrl(const QString& path) const;

    ThemeSources m_sources;
    QString m_header;
    QString m_footer;
    QString m_fullReceived;
    QString m_partReceived;
    QString m_fullSent;
    QString m_partSent;
    QString m_warning;
    QString m_error;
    QString m_info;
    QString m_themeFolder;
    QString m_themeFolderUrl;
    mutable QString m_lastAvatarPath;
    mutable QString m_lastAvatarUrl;
};

extern CThemeParser* g_pThemeParser;
