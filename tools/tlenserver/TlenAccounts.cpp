/*
 * Reads user accounts and their rosters from an XML file into a map keyed by user name, and lets
 * the router change roster items in memory. Parse fills a local map and moves it in only on
 * success. Find returns pointers into the map that last until the next Parse. SetRosterItem and
 * RemoveRosterItem change an account's roster vector, which can invalidate pointers to its items.
 */
#include "TlenAccounts.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

QString Attribute(const QXmlStreamReader& reader, const char* name)
{
    return reader.attributes().value(QLatin1String(name)).toString();
}

QString Where(const QXmlStreamReader& reader)
{
    return QStringLiteral("line %1: ").arg(reader.lineNumber());
}

} // namespace

bool TlenAccounts::Parse(const QByteArray& text, QString* error)
{
    // Cleared first, so a failed parse leaves no accounts rather than the old ones.
    m_accounts.clear();
    std::map<QString, Account> accounts;
    QXmlStreamReader reader(text);
    Account* account = nullptr;
    QString fault;
    int depth = 0;
    // Stops at the first fault, so only one problem is ever reported.
    while (fault.isEmpty() && !reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Depth changes only on element tokens; text, comments and other tokens are skipped.
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringView name = reader.name();
        if (depth == 1 && name != QLatin1String("accounts")) {
            fault = Where(reader) + QStringLiteral("the root element must be \"accounts\"");
        } else if (depth == 2 && name == QLatin1String("account")) {
            const QString user = Attribute(reader, "user");
            if (user.isEmpty())
                fault = Where(reader) + QStringLiteral("an account without \"user\"");
            else if (accounts.count(user) != 0)
                fault = Where(reader) + QStringLiteral("the account \"%1\" twice").arg(user);
            else
                account = &(accounts[user] = Account{user, Attribute(reader, "password"), {}});
        } else if (depth == 3 && name == QLatin1String("item") && account != nullptr) {
            // A missing subscription defaults to "both", so contacts listed in the file see each
            // other's presence without a subscription exchange. In the example, alice's item for
            // bob becomes "both".
            RosterItem item{Attribute(reader, "jid"), Attribute(reader, "name"), Attribute(reader, "group"),
                            Attribute(reader, "subscription"), Attribute(reader, "ask")};
            if (item.subscription.isEmpty())
                item.subscription = QStringLiteral("both");
            if (item.jid.isEmpty())
                fault = Where(reader) + QStringLiteral("an item without \"jid\"");
            else
                account->roster.push_back(item);
        } else if (depth > 1) {
            fault = Where(reader) + QStringLiteral("unexpected element \"%1\"").arg(name);
        }
    }
    // XML syntax errors from the reader are reported only when no fault of the file's structure
    // was found first.
    if (fault.isEmpty() && reader.hasError())
        fault = Where(reader) + reader.errorString();
    if (!fault.isEmpty()) {
        if (error != nullptr)
            *error = fault;
        return false;
    }
    m_accounts = std::move(accounts);
    return true;
}

bool TlenAccounts::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    if (Parse(file.readAll(), error))
        return true;
    // Parse's message is prefixed with the file's path.
    if (error != nullptr)
        *error = path + QStringLiteral(", ") + *error;
    return false;
}

const TlenAccounts::Account* TlenAccounts::Find(const QString& user) const
{
    const auto found = m_accounts.find(user);
    return found == m_accounts.end() ? nullptr : &found->second;
}

bool TlenAccounts::SetRosterItem(const QString& user, const RosterItem& item)
{
    const auto account = m_accounts.find(user);
    if (account == m_accounts.end())
        return false;
    // Items are matched by exact jid. A match is replaced in place and keeps its position;
    // otherwise the item is appended at the end.
    for (RosterItem& existing : account->second.roster) {
        if (existing.jid == item.jid) {
            existing = item;
            return true;
        }
    }
    account->second.roster.push_back(item);
    return true;
}

bool TlenAccounts::RemoveRosterItem(const QString& user, const QString& jid)
{
    const auto account = m_accounts.find(user);
    if (account == m_accounts.end())
        return false;
    // Removes every item with that jid. Returns true even when none matched, and false only for an
    // unknown user.
    std::erase_if(account->second.roster, [&jid](const RosterItem& item) { return item.jid == jid; });
    return true;
}

QByteArray TlenAccounts::ExampleText()
{
    // A sample in the format Parse accepts, showing the default and explicit subscription and ask
    // attributes.
    return QByteArrayLiteral("<accounts>\n"
                             "  <account user=\"alice\" password=\"tajne\">\n"
                             "    <item jid=\"bob@tlen.pl\" name=\"Bob Nowak\" group=\"Znajomi\"/>\n"
                             "    <item jid=\"zosia@tlen.pl\" name=\"Zosia Żółć\" group=\"Rodzina\"/>\n"
                             "    <item jid=\"ewa@tlen.pl\" subscription=\"none\" ask=\"subscribe\"/>\n"
                             "  </account>\n"
                             "  <account user=\"bob\" password=\"haslo\">\n"
                             "    <item jid=\"alice@tlen.pl\" name=\"Alicja\"/>\n"
                             "  </account>\n"
                             "</accounts>\n");
}
