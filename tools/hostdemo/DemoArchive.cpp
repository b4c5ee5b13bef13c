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
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

namespace {

constexpr int kSettleMs = 1500;
constexpr int kImportingMs = 1200;
constexpr int kLegacyMessages = 400000;

zaqMessage Line(const char16_t* contactId, const char16_t* netClass, const char16_t* text, int64_t time, bool sent)
{
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = contactId;
    message.contact.netClass = netClass;
    message.text = text;
    message.time = time;
    message.flags = sent ? zaqMessageSent | zaqMessageChat : zaqMessageReceived | zaqMessageChat;
    return message;
}

void FillArchive(CArchiveDatabase& archive)
{
    const int64_t now = QDateTime::currentSecsSinceEpoch() - 86400;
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
        QByteArray record(56, '\0');
        std::memcpy(record.data(), "12345", 5);
        Put(record, 32, 40000.5 + at / 1000.0);
        record[40] = static_cast<char>(at % 2);
        Put(record, 44, static_cast<int32_t>(data.size()));
        Put(record, 48, static_cast<int32_t>(text.size()));
        index += record;
        data += text;
    }
    for (const auto& [name, bytes] : {std::pair{"msgs.idx", &index}, std::pair{"msgs.dat", &data}}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(*bytes);
    }
}

int ShowImporting(CArchiveDatabase& archive, const QString& folder, const std::function<void(QWidget*)>& whenSettled)
{
    WriteLegacyFolder(folder);
    CWndArchImport dialog(archive, nullptr, [folder](QWidget*) { return folder; });
    QTimer::singleShot(kImportingMs, &dialog, [&] {
        whenSettled(&dialog);
        CWndArchImport::StopRunning();
        dialog.EndDialog(1);
    });
    dialog.DoModal();
    return 0;
}

// A click on the oldest row, which holds the longest sample, as the user makes it: the page previews it.
void ClickOldestRow(CListCtrl& list)
{
    QTreeWidgetItem* row = list.topLevelItem(list.GetItemCount() - 1);
    if (row == nullptr)
        return;
    const QPointF point = list.visualItemRect(row).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, list.viewport()->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    }
}

} // namespace

int ShowArchive(const QString& view, const QString& programDir, const std::function<void(QWidget*)>& whenSettled)
{
    QTemporaryDir folder;
    CArchiveDatabase archive;
    archive.SetProfileName(QStringLiteral("Jan"));
    archive.Open(folder.filePath(QStringLiteral("database.sq3")));
    if (view == u"importing")
        return ShowImporting(archive, folder.path(), whenSettled);
    FillArchive(archive);
    ThemeSources sources;
    sources.findContact = [](const QString& contactId,
                             const QString& netClass) -> std::optional<ThemeSources::Contact> {
        const QString name = DemoNames().byContact(contactId, netClass);
        if (name.isEmpty())
            return std::nullopt;
        return ThemeSources::Contact{name, QString()};
    };
    sources.defaultAvatarPath = [programDir] { return programDir + QStringLiteral("theme/defaultAvatar.png"); };
    sources.ownAvatarPath = [programDir] { return programDir + QStringLiteral("theme/logoIcon48.png"); };
    CThemeParser theme(QStringLiteral("chatTheme.html"), QString(), programDir, sources);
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
    auto* window = new CWndArchive(archive, DemoNames());
    g_pWndArchive = window;
    window->Create(CWndArchive::IDD, nullptr);
    window->ShowWindow(SW_SHOW);
    for (const auto& page : pages) {
        if (view != QLatin1String(page.view))
            continue;
        window->SelectPage(QString::fromLatin1(page.key));
        if (CWndArchSMS* list = window->ListPage(page.kind))
            ClickOldestRow(list->List());
    }
    QTimer::singleShot(kSettleMs, window, [&] { whenSettled(window); });
    const int result = QApplication::exec();
    DestroyArchiveWindow();
    g_pThemeParser = nullptr;
    return result;
}
