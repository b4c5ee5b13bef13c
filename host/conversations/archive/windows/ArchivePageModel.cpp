/*
 * Turns archive queries into what a list page shows, for the one kind fixed at construction:
 * filter entries, rows, a preview and deletion. Each method branches on m_kind to the archive's
 * chat, message or SMS call. Listings arrive row by row through RowSink, whose three callbacks
 * build the five column texts. Contact names come from the injected ArchiveContactNames callbacks
 * and are empty when a callback is unset. The static helpers hold the per-kind columns, the empty
 * preview document, the combo text, and the time and escape formats used by the page window.
 */
#include "ArchivePageModel.h"

#include "ArchiveDatabase.h"
#include "ArchiveListSink.h"
#include "ArchiveTransaction.h"
#include "ThemeParser.h"
#include "mortar/XmlEscape.h"

#include <ctime>

namespace {

// The bit of a message's or SMS's flags that DirectionText reads as "Otrzymana"; without it the
// row reads "Wysłana".
constexpr uint32_t kReceived = 0x1;

const char* const kPlainDocument =
    "<html><head><title> </title></head><body style=\"margin: 3px; font-family: 'Segoe UI', Verdana, Tahoma, "
    "Arial;\"><body></html>";

QString DirectionText(uint32_t flags)
{
    return (flags & kReceived) != 0 ? QStringLiteral("Otrzymana") : QStringLiteral("Wysłana");
}

// Turns each listing row into the page's row texts.
class RowSink : public IArchiveListSink
{
public:
    using ChatRow = std::function<ArchiveListRow(const ArchiveChatRow&)>;
    using MessageRow = std::function<ArchiveListRow(const ArchiveMessageRow&)>;
    using SmsRow = std::function<ArchiveListRow(const ArchiveSmsRow&)>;

    // The archive picks a callback by the kind of row it hands over, and rows keeps their results
    // in listing order.
    RowSink(ChatRow chat, MessageRow message, SmsRow sms)
        : m_chat(std::move(chat)), m_message(std::move(message)), m_sms(std::move(sms))
    {
    }

    void AddChat(const ArchiveChatRow& row) override { rows.push_back(m_chat(row)); }
    void AddMessage(const ArchiveMessageRow& row) override { rows.push_back(m_message(row)); }
    void AddSms(const ArchiveSmsRow& row) override { rows.push_back(m_sms(row)); }

    std::vector<ArchiveListRow> rows;

private:
    ChatRow m_chat;
    MessageRow m_message;
    SmsRow m_sms;
};

// The first column is the id read as unsigned, so an id of -1 shows as "4294967295". The page
// reads it back with toUInt and a cast to int32_t, which gives -1 again.
ArchiveListRow Row(int32_t id)
{
    ArchiveListRow row;
    row.id = id;
    row.columns[0] = QString::number(static_cast<uint32_t>(id));
    return row;
}

} // namespace

CArchivePageModel::CArchivePageModel(int kind, CArchiveDatabase& archive, ArchiveContactNames names)
    : m_kind(kind), m_archive(archive), m_names(std::move(names))
{
}

std::vector<ArchiveFilterEntry> CArchivePageModel::FilterEntries() const
{
    std::vector<FilterEntry> contacts;
    if (m_kind == kChats)
        m_archive.FillChatContacts(contacts);
    else if (m_kind == kMessages)
        m_archive.FillMessageContacts(contacts);
    else
        m_archive.FillSmsNumbers(contacts);
    std::vector<ArchiveFilterEntry> entries;
    entries.reserve(contacts.size());
    for (const FilterEntry& contact : contacts) {
        // SMS entries carry the phone number as contact id and show it bare in the combo box, so
        // no name is looked up for them.
        const QString name = m_kind == kSms ? QString() : NameOf(contact.contactId, contact.netClass);
        entries.push_back({name, contact.contactId, contact.netClass});
    }
    return entries;
}

std::vector<ArchiveListRow> CArchivePageModel::Rows(const ArchiveFilterEntry& contact, const QString& search) const
{
    RowSink sink(
        [this](const ArchiveChatRow& chat) {
            ArchiveListRow row = Row(chat.id);
            row.columns[1] = chat.contactId + u'/' + chat.netClass;
            row.columns[2] = NameOf(chat.contactId, chat.netClass);
            row.columns[3] = TimeText(chat.startTime);
            row.columns[4] = QStringLiteral("Wypowiedzi: %1").arg(chat.lineCount);
            return row;
        },
        [this](const ArchiveMessageRow& message) {
            ArchiveListRow row = Row(message.id);
            row.columns[1] = message.contactId + u'/' + message.netClass;
            row.columns[2] = NameOf(message.contactId, message.netClass);
            row.columns[3] = TimeText(message.time);
            row.columns[4] = DirectionText(message.flags);
            return row;
        },
        [this](const ArchiveSmsRow& sms) {
            ArchiveListRow row = Row(sms.id);
            row.columns[1] = sms.phoneNumber;
            row.columns[2] = NameOfCell(sms.phoneNumber);
            row.columns[3] = TimeText(sms.time);
            row.columns[4] = DirectionText(static_cast<uint32_t>(sms.flags));
            return row;
        });
    // Only the listing of the page's kind runs, so only that kind's callback is reached. The SMS
    // listing takes only the number, which is kept in contactId.
    if (m_kind == kChats)
        m_archive.ListChats(sink, contact.contactId, contact.netClass, search);
    else if (m_kind == kMessages)
        m_archive.ListMessages(sink, contact.contactId, contact.netClass, search);
    else
        m_archive.ListSms(sink, contact.contactId, search);
    return std::move(sink.rows);
}

QString CArchivePageModel::Preview(int32_t id, const CThemeParser* theme) const
{
    QString text;
    QString other;
    QString contact;
    QString netClass;
    int64_t time = 0;
    // A conversation's preview is the chat rendered through the theme. Without a theme it stays
    // empty instead of falling back to plain text.
    if (m_kind == kChats) {
        if (theme != nullptr)
            m_archive.ChatToHtml(id, text, *theme);
        return text;
    }
    // Only the text read back is shown; the other fields that ReadMessage and ReadSms fill are
    // discarded.
    if (m_kind == kMessages)
        m_archive.ReadMessage(id, text, other, contact, netClass, time);
    else
        m_archive.ReadSms(id, text, other, contact, time);
    return EscapeText(text);
}

void CArchivePageModel::Delete(const std::vector<int32_t>& ids)
{
    // A throw from any delete leaves the loop before Commit is reached. An empty list still opens
    // and commits a transaction.
    CArchiveTransaction transaction(m_archive);
    for (int32_t id : ids) {
        if (m_kind == kSms)
            m_archive.DeleteSms(id);
        else if (m_kind == kMessages)
            m_archive.DeleteMessage(id);
        else
            m_archive.DeleteChat(id);
    }
    transaction.Commit();
}

const std::vector<ArchiveColumn>& CArchivePageModel::Columns(int kind)
{
    // Indexed by kind, so the rows follow the Kind values (SMS, messages, conversations), and kind
    // must be one of them.
    static const std::vector<ArchiveColumn> kColumns[] = {
        {{"ID", 40}, {"Telefon", 110}, {"Kontakt", 130}, {"Data", 150}, {"Inne", 100}},
        {{"ID", 40}, {"Login", 110}, {"Nazwa", 130}, {"Data", 150}, {"Inne", 100}},
        {{"ID", 50}, {"Login", 110}, {"Nazwa", 130}, {"Data", 150}, {"Inne", 150}},
    };
    return kColumns[kind];
}

QString CArchivePageModel::EmptyDocument(int kind, const CThemeParser* theme)
{
    // Only conversations use the theme's document; a conversation page without a theme gets an
    // empty string.
    if (kind != kChats)
        return QString::fromUtf8(kPlainDocument);
    return theme != nullptr ? theme->Format(CThemeParser::kDocument, nullptr, nullptr, 0) : QString();
}

QString CArchivePageModel::FilterItemText(int kind, const ArchiveFilterEntry& entry)
{
    if (kind == kSms)
        return entry.contactId;
    // For example, display name "N", contact id "123" and net class "x" give "N (123/x)".
    return QStringLiteral("%1 (%2/%3)").arg(entry.displayName, entry.contactId, entry.netClass);
}

QString CArchivePageModel::EscapeText(const QString& text)
{
    return EscapeHtmlText(text, u"\n<br>");
}

QString CArchivePageModel::TimeText(int64_t time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    // When localtime_r cannot convert the time, the row shows an empty date.
    if (localtime_r(&seconds, &local) == nullptr)
        return QString();
    char text[64] = {};
    // The format gives 19 characters, well within the buffer. strftime returns 0 when the text
    // does not fit, which yields an empty string.
    const size_t length = std::strftime(text, sizeof text, "%H:%M:%S %d/%m/%Y", &local);
    return QString::fromLatin1(text, static_cast<qsizetype>(length));
}

QString CArchivePageModel::NameOf(const QString& contactId, const QString& netClass) const
{
    // An unset callback gives an empty name instead of a call on an empty std::function.
    return m_names.byContact ? m_names.byContact(contactId, netClass) : QString();
}

QString CArchivePageModel::NameOfCell(const QString& phoneNumber) const
{
    return m_names.byCell ? m_names.byCell(phoneNumber) : QString();
}
