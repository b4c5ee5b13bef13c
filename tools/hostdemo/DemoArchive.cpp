/*
 * Shows the archive window over sample data, or over a given database, and hands the window to a
 * callback after a fixed delay. The sample holds chat lines, messages and SMS. The "importing"
 * view instead writes a large index and data file pair into a temporary folder and runs the import
 * dialog over it for a set time. MakeArchive writes large archives straight through SQLite in one
 * transaction. When such a database is shown, the window prints to stdout how long it took to
 * paint and to list its rows. g_pThemeParser and g_pWndArchive point at objects owned here while
 * the event loop runs.
 */
#include "DemoArchive.h"

#include "ArchiveDatabase.h"
#include "ArchivePageModel.h"
#include "ThemeParser.h"
#include "WndArchImport.h"
#include "WndArchSMS.h"
#include "WndArchive.h"

#include "ListCtrl.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Wait from showing the window until whenSettled gets it.
constexpr int kSettleMs = 1500;
// How long the import dialog runs before whenSettled gets it and the import is stopped.
constexpr int kImportingMs = 1200;
// With 56-byte records, the index alone is 400000 × 56 = 22,400,000 bytes.
constexpr int kLegacyMessages = 400000;
// Conversation `at` goes to contact at % 500, so conversation 501 shares contact 1 with
// conversation 1.
constexpr int64_t kGeneratedContacts = 500;

zaqMessage Line(const char16_t* contactId, const char16_t* netClass, const char16_t* text, int64_t time, bool sent)
{
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = contactId;
    message.contact.netClass = netClass;
    message.text = text;
    message.time = time;
    // Every line is a chat line, marked either sent or received.
    message.flags = sent ? zaqMessageSent | zaqMessageChat : zaqMessageReceived | zaqMessageChat;
    return message;
}

void FillArchive(CArchiveDatabase& archive)
{
    // Set a day back, so the sample times, up to now + 9000 seconds, all lie in the past.
    const int64_t now = QDateTime::currentSecsSinceEpoch() - 86400;
    // One handle per conversation starts at -1 and is passed with each of that conversation's
    // lines.
    int32_t anna = -1;
    archive.WriteChatLine(anna, Line(u"anna@tlen.pl", u"TLEN", u"Cześć! Jedziesz jutro na wycieczkę?", now, false));
    archive.WriteChatLine(anna, Line(u"anna@tlen.pl", u"TLEN", u"Zbiórka o 8:00 pod szkołą.", now + 20, false));
    archive.WriteChatLine(anna, Line(u"anna@tlen.pl", u"TLEN", u"Jasne, będę na pewno.", now + 80, true));
    archive.WriteChatLine(anna, Line(u"anna@tlen.pl", u"TLEN", u"<b>Weź</b> aparat & kanapki :)", now + 95, false));
    int32_t piotr = -1;
    archive.WriteChatLine(piotr, Line(u"12345", u"GG", u"Masz notatki z wykładu?", now + 3600, false));
    archive.WriteChatLine(piotr, Line(u"12345", u"GG", u"Wyślę wieczorem.", now + 3700, true));
    int32_t stranger = -1;
    archive.WriteChatLine(stranger, Line(u"98765", u"GG", u"Dzień dobry, w sprawie ogłoszenia...", now + 7200, false));

    archive.WriteMessage(QStringLiteral("anna@tlen.pl"), QStringLiteral("TLEN"),
                         QStringLiteral("Nie zapomnij o urodzinach Kasi!\nW sobotę o 18:00."), QString(), now + 100, 1);
    archive.WriteMessage(QStringLiteral("12345"), QStringLiteral("GG"), QStringLiteral("Dzięki za notatki <3"),
                         QString(), now + 5000, 1);
    archive.WriteMessage(QStringLiteral("12345"), QStringLiteral("GG"), QStringLiteral("Nie ma sprawy."), QString(),
                         now + 5100, 2);

    archive.WriteSms(QStringLiteral("600100200"), QStringLiteral("Będę za 10 minut, czekaj przy wejściu."), QString(),
                     2, now + 200);
    archive.WriteSms(QStringLiteral("600100200"), QStringLiteral("OK, stoję przy kasach."), QString(), 1, now + 260);
    archive.WriteSms(QStringLiteral("501501501"), QStringLiteral("Przypominamy o wizycie jutro o 9:30."), QString(), 1,
                     now + 9000);
}

ArchiveContactNames DemoNames()
{
    ArchiveContactNames names;
    // Only two contact ids get names; any other id, such as the one in the third conversation,
    // answers an empty string.
    names.byContact = [](const QString& contactId, const QString&) {
        if (contactId == u"anna@tlen.pl")
            return QStringLiteral("Anna Nowak");
        return contactId == u"12345" ? QStringLiteral("Piotr Kowalski") : QString();
    };
    names.byCell = [](const QString& phone) {
        return phone == u"600100200" ? QStringLiteral("Anna Nowak") : QString();
    };
    return names;
}

template <typename T> void Put(QByteArray& bytes, qsizetype at, T value)
{
    // memcpy writes `value` at offset `at` whatever its alignment; the caller keeps at + sizeof
    // value within the array.
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// "msgs.idx" and "msgs.dat" with many short messages, so that the import runs long enough to be watched.
void WriteLegacyFolder(const QString& folder)
{
    QByteArray index;
    QByteArray data;
    index.reserve(kLegacyMessages * 56);
    for (int at = 0; at < kLegacyMessages; ++at) {
        const QByteArray text = "Wiadomosc numer " + QByteArray::number(at);
        // Each zeroed 56-byte record holds the digits at the start and a double at 32 that starts
        // at 40000.5 and rises by 0.001 per record. Byte 40 alternates 0 and 1, and offsets 44 and
        // 48 hold the text's offset and length in msgs.dat. The first two texts are 17 bytes each,
        // so record 2 has offset 34.
        QByteArray record(56, '\0');
        std::memcpy(record.data(), "12345", 5);
        Put(record, 32, 40000.5 + at / 1000.0);
        record[40] = static_cast<char>(at % 2);
        // Taken before the text is appended, so it is this text's own offset.
        Put(record, 44, static_cast<int32_t>(data.size()));
        Put(record, 48, static_cast<int32_t>(text.size()));
        index += record;
        data += text;
    }
    for (const auto& [name, bytes] : {std::pair{"msgs.idx", &index}, std::pair{"msgs.dat", &data}}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        // A file that cannot be opened is left unwritten.
        if (file.open(QIODevice::WriteOnly))
            file.write(*bytes);
    }
}

int ShowImporting(CArchiveDatabase& archive, const QString& folder, const std::function<void(QWidget*)>& whenSettled)
{
    WriteLegacyFolder(folder);
    // The folder callback always answers the sample folder.
    CWndArchImport dialog(archive, nullptr, [folder](QWidget*) { return folder; });
    // The timer is bound to the dialog, so it cannot fire once the dialog is gone. whenSettled
    // sees the dialog in the middle of the import, and the import is stopped before the dialog
    // ends.
    QTimer::singleShot(kImportingMs, &dialog, [&] {
        whenSettled(&dialog);
        CWndArchImport::StopRunning();
        dialog.EndDialog(1);
    });
    dialog.DoModal();
    // Answers 0 whatever the dialog returns.
    return 0;
}

// Prints how long the window took from its making to its first paint, once.
class FirstPaintReporter : public QObject
{
public:
    // Holds `since` by reference, so the timer must outlive the window that owns this filter;
    // ShowArchive destroys the window before its timer goes.
    FirstPaintReporter(const QElapsedTimer& since, QObject* parent) : QObject(parent), m_since(since) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // m_reported limits the report to the first paint event.
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            std::printf("archive window painted %lld ms after it was made\n",
                        static_cast<long long>(m_since.elapsed()));
            std::fflush(stdout);
        }
        // Every event is passed on, so painting itself goes ahead.
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_since;
    bool m_reported = false;
};

void BindText(sqlite3_stmt* statement, int parameter, const std::u16string& text)
{
    // The length is in bytes, two per char16_t; SQLITE_TRANSIENT makes SQLite copy the text, since
    // callers pass temporaries.
    sqlite3_bind_text16(statement, parameter, text.data(), static_cast<int>(text.size() * sizeof(char16_t)),
                        SQLITE_TRANSIENT);
}

bool Step(sqlite3_stmt* statement)
{
    const int result = sqlite3_step(statement);
    // Reset right away so the statement can be bound and run again; bindings survive the reset but
    // are all overwritten each round.
    sqlite3_reset(statement);
    return result == SQLITE_DONE;
}

// The conversations in one transaction, each to one of the generated contacts, with short numbered lines taking turns.
bool WriteConversations(sqlite3* handle, int64_t lines, int64_t conversations)
{
    sqlite3_stmt* conversation = nullptr;
    sqlite3_stmt* line = nullptr;
    bool written =
        sqlite3_prepare_v2(handle, "INSERT INTO zaq_chat_index values(NULL, ?, 'TLEN', NULL, ?, NULL);", -1,
                           &conversation, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(handle, "INSERT INTO zaq_chat_data values(NULL, ?, ?, 'TLEN', ?, ?, NULL, ?, NULL);", -1,
                           &line, nullptr) == SQLITE_OK;
    // Conversations start an hour apart, the first `conversations` hours back: with 3
    // conversations they start 3, 2 and 1 hours before now.
    const int64_t start = QDateTime::currentSecsSinceEpoch() - conversations * 3600;
    for (int64_t at = 0; written && at < conversations; ++at) {
        const std::u16string contact =
            QStringLiteral("kontakt%1@tlen.pl").arg(at % kGeneratedContacts).toStdU16String();
        BindText(conversation, 1, contact);
        sqlite3_bind_int64(conversation, 2, start + at * 3600);
        written = Step(conversation);
        const int64_t id = sqlite3_last_insert_rowid(handle);
        // Spreads the lines evenly, with the first lines % conversations conversations taking one
        // more: 10 lines in 3 conversations give 4, 3 and 3.
        const int64_t count = lines / conversations + (at < lines % conversations ? 1 : 0);
        for (int64_t number = 0; written && number < count; ++number) {
            // Even-numbered lines are received and odd ones sent, so the turns alternate.
            const bool sent = number % 2 == 1;
            sqlite3_bind_int64(line, 1, id);
            BindText(line, 2, contact);
            // Each line is one second after the one before it in its conversation.
            sqlite3_bind_int64(line, 3, start + at * 3600 + number);
            BindText(line, 4, QStringLiteral("Linia %1 rozmowy numer %2").arg(number).arg(at).toStdU16String());
            sqlite3_bind_int(line, 5, sent ? zaqMessageSent | zaqMessageChat : zaqMessageReceived | zaqMessageChat);
            written = Step(line);
        }
    }
    sqlite3_finalize(conversation);
    sqlite3_finalize(line);
    return written;
}

// A click on the oldest row, which holds the longest sample, as the user makes it: the page previews it.
void ClickOldestRow(CListCtrl& list)
{
    // On an empty list the index is -1, and topLevelItem answers null for it.
    QTreeWidgetItem* row = list.topLevelItem(list.GetItemCount() - 1);
    if (row == nullptr)
        return;
    const QPointF point = list.visualItemRect(row).center();
    // Press, then release with no button held, both sent straight to the viewport at the row's
    // centre.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, list.viewport()->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    }
}

// A page lists its rows right after its first paint; the time from the window's making to the listing (found within
// 10 ms) is told when `since` is given.
void ClickOldestRowOnceListed(CWndArchSMS& page, const QElapsedTimer* since)
{
    // Parented to the page, so the timer goes with the page even if it is never listed.
    auto* poll = new QTimer(&page);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, &page, [&page, poll, since] {
        // Checks every 10 ms until the page reports its rows listed.
        if (!page.IsListed())
            return;
        // The timer is deleted on the first hit, so the report and the click happen once.
        poll->deleteLater();
        if (since != nullptr) {
            std::printf("archive window listed %d rows %lld ms after it was made\n", page.List().GetItemCount(),
                        static_cast<long long>(since->elapsed()));
            std::fflush(stdout);
        }
        ClickOldestRow(page.List());
    });
    poll->start();
}

} // namespace

bool MakeArchive(const QString& databaseFile, int64_t lines, int64_t conversations)
{
    // Zero conversations would divide by zero in WriteConversations, and negative line counts are
    // rejected too.
    if (conversations <= 0 || lines < 0)
        return false;
    {
        // The archive makes its own schema.
        CArchiveDatabase schema;
        schema.Open(databaseFile);
    }
    // The schema connection is closed by here; a second connection writes the rows straight
    // through SQLite.
    sqlite3* handle = nullptr;
    // Each step runs only if the one before it succeeded: begin after the open, the rows after
    // begin.
    bool written = sqlite3_open16(databaseFile.utf16(), &handle) == SQLITE_OK &&
                   sqlite3_exec(handle, "begin;", nullptr, nullptr, nullptr) == SQLITE_OK &&
                   WriteConversations(handle, lines, conversations);
    // Commits only when every row was written, and rolls back otherwise; a failed commit also
    // makes the result false.
    written =
        sqlite3_exec(handle, written ? "commit;" : "rollback;", nullptr, nullptr, nullptr) == SQLITE_OK && written;
    // Closed even after a failed open, with whatever handle the open answered.
    sqlite3_close(handle);
    return written;
}

int ShowArchive(const QString& view, const QString& programDir, const QString& databaseFile,
                const std::function<void(QWidget*)>& whenSettled)
{
    // Holds the sample database and import files, and is removed when this function returns.
    QTemporaryDir folder;
    CArchiveDatabase archive;
    archive.SetProfileName(QStringLiteral("Jan"));
    archive.Open(databaseFile.isEmpty() ? folder.filePath(QStringLiteral("database.sq3")) : databaseFile);
    // The import view returns before any theme or window is made.
    if (view == u"importing")
        return ShowImporting(archive, folder.path(), whenSettled);
    // Only the sample is filled; a given database is shown as it stands.
    if (databaseFile.isEmpty())
        FillArchive(archive);
    ThemeSources sources;
    sources.findContact = [](const QString& contactId,
                             const QString& netClass) -> std::optional<ThemeSources::Contact> {
        // Contacts without a demo name answer no contact.
        const QString name = DemoNames().byContact(contactId, netClass);
        if (name.isEmpty())
            return std::nullopt;
        return ThemeSources::Contact{name, QString()};
    };
    sources.defaultAvatarPath = [programDir] { return programDir + QStringLiteral("theme/defaultAvatar.png"); };
    sources.ownAvatarPath = [programDir] { return programDir + QStringLiteral("theme/logoIcon48.png"); };
    CThemeParser theme(QStringLiteral("chatTheme.html"), QString(), programDir, sources);
    // The global points at this local theme until it is cleared after the event loop.
    g_pThemeParser = &theme;

    const struct
    {
        const char* view;
        const char* key;
        int kind;
    } pages[] = {{"chats", "ARCH/R", CArchivePageModel::kChats},
                 {"messages", "ARCH/W", CArchivePageModel::kMessages},
                 {"sms", "ARCH/S", CArchivePageModel::kSms},
                 {"import", "Import", -1}};
    // At its default size, which is its smallest.
    QElapsedTimer opening;
    opening.start();
    auto* window = new CWndArchive(archive, DemoNames());
    g_pWndArchive = window;
    // Timing is reported only for a given database.
    if (!databaseFile.isEmpty())
        window->installEventFilter(new FirstPaintReporter(opening, window));
    window->Create(CWndArchive::IDD, nullptr);
    window->ShowWindow(SW_SHOW);
    for (const auto& page : pages) {
        // A view not in the table selects no page.
        if (view != QLatin1String(page.view))
            continue;
        window->SelectPage(QString::fromLatin1(page.key));
        // Only a page that ListPage answers gets its oldest row clicked.
        if (CWndArchSMS* list = window->ListPage(page.kind))
            ClickOldestRowOnceListed(*list, databaseFile.isEmpty() ? nullptr : &opening);
    }
    // Bound to the window and capturing by reference; the window and whenSettled outlive the event
    // loop.
    QTimer::singleShot(kSettleMs, window, [&] { whenSettled(window); });
    const int result = QApplication::exec();
    // The window is torn down before the theme global is cleared and the theme goes out of scope.
    DestroyArchiveWindow();
    g_pThemeParser = nullptr;
    return result;
}
