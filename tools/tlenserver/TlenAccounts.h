#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

// The accounts a server knows, read from a small XML file:
//   <accounts>
//     <account user="alice" password="tajne">
//       <item jid="bob@tlen.pl" name="Bob Nowak" group="Znajomi" subscription="both"/>
//       <item jid="ewa@tlen.pl" subscription="none" ask="subscribe"/>
//     </account>
//   </accounts>
// "user" is the name a client logs in with (the part before "@"); the items are the account's roster in order, their
// attributes as the roster answer carries them ("name", "group" and "ask" may be missing, "subscription" is "both"
// unless given). The file is UTF-8.
class TlenAccounts
{
public:
    struct RosterItem
    {
        QString jid;
        QString name;
        QString group;
        QString subscription;
        QString ask;
    };

    struct Account
    {
        QString user;
        QString password;
        std::vector<RosterItem> roster;
    };

    // Reads the accounts from the file's text; on a fault keeps none and gives the reason in `error`.
    bool Parse(const QByteArray& text, QString* error);
    bool Load(const QString& path, QString* error);

    const Account* Find(const QString& user) const;
    // Adds the item to the account's roster or replaces the one with its jid; false for an unknown account.
    bool SetRosterItem(const QString& user, const RosterItem& item);
    bool RemoveRosterItem(const QString& user, const QString& jid);
    const std::map<QString, Account>& All() const { return m_accounts; }

    // The accounts a server has when it is given no file.
    static QByteArray ExampleText();

private:
    std::map<QString, Account> m_accounts;
};
