/*
 * Checks CArchivePageModel and CArchiveExport against the fixture's archive with the clock set to
 * Central European time. It covers the filter items' text, the row columns of each kind, escaping
 * in the preview, deleting several rows, the bytes of exported HTML and XML, and the reason given
 * when a file cannot be written.
 */
#include "ArchiveExport.h"
#include "ArchivePageModel.h"
#include "ArchiveWindowFixture.h"

namespace {

// 2009-07-06 12:00:00 in Warsaw's summer time.
constexpr int64_t kNoon = 1246874400;

class ArchivePageModelTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        // Set before the fixture's own SetUp, so everything the fixture prepares already runs in
        // this time zone.
        UseCentralEuropeanTime();
        ArchiveFixture::SetUp();
    }

    // Each call makes a new model over the same archive and test names.
    CArchivePageModel Model(int kind) { return CArchivePageModel(kind, archive, TestContactNames()); }
};

TEST_F(ArchivePageModelTest, FilterItemsNameListedContactsAndLeaveOthersBlank)
{
    WriteConversation(u"ala", u"x", kNoon);
    WriteConversation(u"ola", u"y", kNoon);
    archive.WriteSms(QStringLiteral("600100200"), QStringLiteral("sms"), QString(), 2, kNoon);

    QStringList chatItems;
    for (const ArchiveFilterEntry& entry : Model(CArchivePageModel::kChats).FilterEntries())
        chatItems << CArchivePageModel::FilterItemText(CArchivePageModel::kChats, entry);
    chatItems.sort();
    // A contact with a name shows as "Name (id/net)", while one without shows a blank name before
    // the bracket. The items are sorted first because their order is not part of the check.
    EXPECT_EQ(chatItems, (QStringList{" (ola/TLEN)", "Ala (ala/TLEN)"}));

    const std::vector<ArchiveFilterEntry> numbers = Model(CArchivePageModel::kSms).FilterEntries();
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(CArchivePageModel::FilterItemText(CArchivePageModel::kSms, numbers[0]), QStringLiteral("600100200"));
}

TEST_F(ArchivePageModelTest, RowsOfEachKindCarryTheirColumnsInLocalTime)
{
    int32_t chat = WriteConversation(u"ala", u"one", kNoon);
    archive.WriteChatLine(chat, ChatMessage(u"ala", u"TLEN", u"two", kNoon + 5));
    archive.WriteMessage(QStringLiteral("ola"), QStringLiteral("GG"), QStringLiteral("m"), QString(), kNoon, 1);
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral("m"), QString(), kNoon, 2);
    archive.WriteSms(QStringLiteral("600100200"), QStringLiteral("s"), QString(), 1, kNoon);
    archive.WriteSms(QStringLiteral("700"), QStringLiteral("s"), QString(), 2, kNoon);

    const auto texts = [](const std::vector<ArchiveListRow>& rows) {
        std::vector<QStringList> all;
        for (const ArchiveListRow& row : rows) {
            QStringList columns(row.columns.begin(), row.columns.end());
            // The first column is the row's id as text; it is checked and removed, and the rest is
            // sorted, so the database's order does not matter.
            EXPECT_EQ(columns[0], QString::number(row.id));
            columns.removeFirst();
            all.push_back(columns);
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    // kNoon in local time as hh:mm:ss dd/MM/yyyy.
    const QString time = QStringLiteral("12:00:00 06/07/2009");
    EXPECT_EQ(texts(Model(CArchivePageModel::kChats).Rows({}, QString())),
              (std::vector<QStringList>{{"ala/TLEN", "Ala", time, "Wypowiedzi: 2"}}));
    EXPECT_EQ(texts(Model(CArchivePageModel::kMessages).Rows({}, QString())),
              (std::vector<QStringList>{{"ala/TLEN", "Ala", time, "Wysłana"}, {"ola/GG", "", time, "Otrzymana"}}));
    EXPECT_EQ(texts(Model(CArchivePageModel::kSms).Rows({}, QString())),
              (std::vector<QStringList>{{"600100200", "Ala", time, "Otrzymana"}, {"700", "", time, "Wysłana"}}));
    // A filter with the id "ola" and net "GG" keeps only that contact's message.
    EXPECT_EQ(
        Model(CArchivePageModel::kMessages).Rows({QString(), QStringLiteral("ola"), QStringLiteral("GG")}, {}).size(),
        1u);
}

TEST_F(ArchivePageModelTest, PreviewTextIsEscapedAndBrokenAtLineFeeds)
{
    const struct
    {
        const char* text;
        const char* html;
    } cases[] = {
        {"<b>x</b>\ny", "&lt;b&gt;x&lt;/b&gt;\n<br>y"},
        {"a & b \"c\"", "a &amp; b \"c\""},
        {"\n\n", "\n<br>\n<br>"},
        {"&lt;", "&amp;lt;"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CArchivePageModel::EscapeText(QString::fromUtf8(entry.text)), QString::fromUtf8(entry.html))
            << entry.text;

    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral("<i>hi</i>"),
                         QStringLiteral("subject"), kNoon, 1);
    CollectingSink sink;
    archive.ListMessages(sink, QString(), QString(), QString());
    ASSERT_EQ(sink.messages.size(), 1u);
    // With no theme the preview is the escaped body alone, without the subject.
    EXPECT_EQ(Model(CArchivePageModel::kMessages).Preview(sink.messages[0].id, nullptr),
              QStringLiteral("&lt;i&gt;hi&lt;/i&gt;"));
}

TEST_F(ArchivePageModelTest, DeletionTakesEveryIdOfTheKindInOneTransaction)
{
    const int32_t first = WriteConversation(u"ala", u"1", kNoon);
    WriteConversation(u"ala", u"2", kNoon);
    const int32_t third = WriteConversation(u"ala", u"3", kNoon);
    CArchivePageModel chats = Model(CArchivePageModel::kChats);

    // Two ids go in one call, and an empty list changes nothing; the conversation left has one
    // line.
    chats.Delete({first, third});
    chats.Delete({});

    const std::vector<ArchiveListRow> rows = chats.Rows({}, QString());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].columns[4], QStringLiteral("Wypowiedzi: 1"));
}

TEST_F(ArchivePageModelTest, ExportsAreTheThemeOrXmlDocumentInUtf8WithoutAByteOrderMark)
{
    QTemporaryDir program;
    const std::unique_ptr<CThemeParser> theme = MarkedTheme(program, QStringLiteral("exportTheme.html"));
    ASSERT_NE(theme, nullptr);
    int32_t id = WriteConversation(u"ala", u"zażółć <x>", kNoon);
    archive.WriteChatLine(id, ChatMessage(u"ala", u"TLEN", u"dalej", kNoon + 1));

    const QString html = folder.filePath(QStringLiteral("chat.html"));
    QString reason;
    ASSERT_TRUE(CArchiveExport::WriteDocument(html, CArchiveExport::HtmlDocument(archive, id, *theme), reason));
    QFile written(html);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The theme marks the first line as full and the next as a part. The text is escaped and
    // written as UTF-8, and the file starts with the theme's markup, not a byte order mark.
    EXPECT_EQ(written.readAll(), QByteArray("<html><body><p>CHAT-FULL-RECV ala: za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 "
                                            "&lt;x&gt;</p><p>CHAT-PART-RECV ala: dalej</p></body></html>"));

    const QString xml = folder.filePath(QStringLiteral("chat.xml"));
    QString document;
    archive.ChatToXml(id, document);
    ASSERT_TRUE(CArchiveExport::WriteDocument(xml, CArchiveExport::XmlDocument(archive, id), reason));
    QFile xmlFile(xml);
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    // The XML file must match, byte for byte, the UTF-8 of the archive's own ChatToXml output.
    EXPECT_EQ(xmlFile.readAll(), document.toUtf8());
}

TEST_F(ArchivePageModelTest, ExportThatCannotBeWrittenSaysWhy)
{
    QString reason;
    // Writing into a folder that does not exist must fail and fill the reason; its wording is not
    // checked.
    EXPECT_FALSE(CArchiveExport::WriteDocument(folder.filePath(QStringLiteral("missing/chat.html")), "x", reason));
    EXPECT_FALSE(reason.isEmpty());
}

} // namespace
