#pragma once

#include "ArchiveContactNames.h"
#include "ArchiveRows.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CArchiveDatabase;
class CThemeParser;

// One item of a list page's filter: the contact list's name of the contact, its contact id and net class; for SMS the
// phone number as contact id, with the other two empty.
struct ArchiveFilterEntry
{
    QString displayName;
    QString contactId;
    QString netClass;
};

// One row of an archive list page: the row's id and the texts of its five columns, the first being the id.
struct ArchiveListRow
{
    int32_t id = 0;
    std::array<QString, 5> columns;
};

// A list column's heading and width in pixels.
struct ArchiveColumn
{
    const char* heading;
    int width;
};

// What an archive list page shows of one kind of archived item (SMS, single messages or conversations): its filter
// entries, its rows, the preview of one row, and the deletion of rows. The page window is drawn from it; the database
// errors of the archive reach the caller. User-interface thread only.
class CArchivePageModel
{
public:
    enum Kind
    {
        kSms = 0,
        kMessages = 1,
        kChats = 2
    };

    CArchivePageModel(int kind, CArchiveDatabase& archive, ArchiveContactNames names);

    int GetKind() const { return m_kind; }

    // The filter's entries after the first item ("  < Całość >"): every contact of the kind's rows, named from the
    // contact list, then (SMS) every phone number.
    std::vector<ArchiveFilterEntry> FilterEntries() const;
    // The rows of one contact (an empty contact id: of all) whose text matches `search`.
    std::vector<ArchiveListRow> Rows(const ArchiveFilterEntry& contact, const QString& search) const;
    // The inner HTML of the preview's body for the row `id`: a conversation through `theme`, a message or an SMS as
    // its escaped text.
    QString Preview(int32_t id, const CThemeParser* theme) const;
    // Deletes every row of `ids` in one transaction, which may be empty.
    void Delete(const std::vector<int32_t>& ids);

    static const std::vector<ArchiveColumn>& Columns(int kind);
    // The document an empty preview starts with: the chat theme's for conversations.
    static QString EmptyDocument(int kind, const CThemeParser* theme);
    // The combo box's text of an entry: "%s (%s/%s)" of name, contact id and net class; an SMS entry's number.
    static QString FilterItemText(int kind, const ArchiveFilterEntry& entry);
    // "&", "<" and ">" as entities, and every line feed followed by "<br>".
    static QString EscapeText(const QString& text);
    // Local time as "%H:%M:%S %d/%m/%Y".
    static QString TimeText(int64_t time);

private:
    QString NameOf(const QString& contactId, const QString& netClass) const;
    QString NameOfCell(const QString& phoneNumber) const;

    int m_kind;
    CArchiveDatabase& m_archive;
    ArchiveContactNames m_names;
};
