/*
 * Builds phone-book rows from two sources. One is the XML files in a folder, where every child of
 * the root gives a "name" and a "phone". The other is the contact list, walked through a service
 * callback that reads each eligible contact's cell field. The phones the user chooses are joined
 * with "; ".
 */
#include "SmsPhoneBook.h"

#include "FunctionManager.h"
#include "SmsCellField.h"
#include "XmlParser.h"

#include "zaq/zaqContactList.h"
#include "mortar/TextConvert.h"

#include <QDir>
#include <QFile>

namespace {

bool HasMobileNumber(const zaqContactId& contact)
{
    // A contact qualifies only with a non-empty id and net class and with a non-zero netId or
    // userValue. Only then is its cell field read.
    return !FromUtf16(contact.contactId).isEmpty() && !FromUtf16(contact.netClass).isEmpty() &&
           (contact.netId != 0 || contact.userValue != 0);
}

intptr_t TakeContact(zaqContact* contact, uintptr_t userValue)
{
    // userValue carries the address of the rows vector set in ReadContactBook.
    auto* rows = reinterpret_cast<std::vector<SmsPhoneBookEntry>*>(userValue);
    if (contact == nullptr || !HasMobileNumber(contact->contact))
        return 0;
    const QString cell = ReadCellField(contact->contact);
    // Contacts with an empty cell field add no row.
    if (!cell.isEmpty())
        rows->push_back({FromUtf16(contact->displayName), cell});
    return 0;
}

} // namespace

std::vector<SmsPhoneBookEntry> ParsePhoneBook(const QByteArray& xml)
{
    // Only the first top-level element is read; its children become the rows.
    std::vector<CXmlElement> elements = CXmlParser().Parse(xml.constData());
    std::vector<SmsPhoneBookEntry> entries;
    if (elements.empty())
        return entries;
    for (const CXmlElement& element : elements.front().children)
        entries.push_back({element.GetAttribute(QStringLiteral("name"), QString()),
                           element.GetAttribute(QStringLiteral("phone"), QString())});
    return entries;
}

std::vector<SmsPhoneBookEntry> ReadPhoneBookFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParsePhoneBook(file.readAll());
}

QStringList FindPhoneBookFiles(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::Unsorted)) {
        // The suffix match ignores case; Unsorted keeps directory order.
        if (name.endsWith(QStringLiteral(".pbook.xml"), Qt::CaseInsensitive))
            found.append(name);
    }
    return found;
}

std::vector<SmsPhoneBookEntry> ReadContactBook()
{
    std::vector<SmsPhoneBookEntry> rows;
    if (g_pFunctionManager == nullptr)
        return rows;
    zaqContactEnum walk{};
    walk.size = sizeof(zaqContactEnum);
    walk.callback = TakeContact;
    // TakeContact casts this value back to `rows` and appends to it.
    walk.userValue = reinterpret_cast<uintptr_t>(&rows);
    g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_EN_CONTACTS, reinterpret_cast<zaqWParam>(&walk), 0);
    return rows;
}

QString JoinChosenPhones(const QStringList& phones)
{
    QString result;
    // {"1", "2"} gives "1; 2; ", and an empty list gives an empty string.
    for (const QString& phone : phones)
        result += phone + QStringLiteral("; ");
    return result;
}
