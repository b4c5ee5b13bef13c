/*
 * Checks CThemeParser against theme files written into a temporary folder, with time stamps pinned
 * by the Warsaw time zone. The fixture builds a profile folder and a program folder whose names
 * need URL encoding, and writes chatTheme.html into either one. It constructs the parser with
 * these folders and hand-made ThemeSources in place of the host's managers. The tests cover where
 * the theme is loaded from and how sections are cut. They also cover how text, sender, avatar and
 * time values are escaped and filled, and that values are never filled in turn.
 */
#include "ThemeParser.h"

#include "zaq/zaqMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Text before the first marker is dropped. The received-full section keeps its leading newline and
// indentation. The second HEADER section is never used, because only the first BEGIN counts.
const QString kAllSections =
    QStringLiteral("<html>ignored<!-- HEADER::BEGIN -->[head %path% %name%]<!-- HEADER::END -->\n"
                   "<!-- FOOTER::BEGIN -->[foot]<!-- FOOTER::END -->\n"
                   "<!-- CHAT-FULL-RECV::BEGIN -->\n  <p class=\"%id%\">%name%|%avatar%|%time%|%text%</p>\n"
                   "<!-- CHAT-FULL-RECV::END -->\n"
                   "<!-- CHAT-PART-RECV::BEGIN -->PR:%text%<!-- CHAT-PART-RECV::END -->"
                   "<!-- CHAT-FULL-SEND::BEGIN -->FS:%name%|%id%|%avatar%|%text%<!-- CHAT-FULL-SEND::END -->"
                   "<!-- CHAT-PART-SEND::BEGIN -->PS:%text%<!-- CHAT-PART-SEND::END -->"
                   "<!-- WARNING::BEGIN -->W:%datetime%<!-- WARNING::END -->"
                   "<!-- ERROR::BEGIN -->E:%date%<!-- ERROR::END -->"
                   "<!-- INFO::BEGIN -->I:%text%<!-- INFO::END -->"
                   "<!-- HEADER::BEGIN -->second header<!-- HEADER::END --></html>");

// 2009-03-07 13:05:09 in Warsaw.
constexpr int64_t kTime = 1236427509;

class ThemeParser : public testing::Test
{
protected:
    // Local time is fixed before any test formats a time, so that kTime shows as 13:05:09 on
    // 07/03/2009 on every machine.
    static void SetUpTestSuite()
    {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The space, '#' and '?' in these names check that folder and avatar URLs are
        // percent-encoded. Both names end with '/', as the parser's constructor requires.
        m_profileDir = m_folder.filePath(QStringLiteral("profile #1?/"));
        m_programDir = m_folder.filePath(QStringLiteral("Program Files/"));
    }

    void WriteTheme(const QString& root, const QString& subfolder, const QString& content)
    {
        const QString folder = root + subfolder;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("chatTheme.html"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The theme is written as UTF-8, which Load reads back.
        file.write(content.toUtf8());
    }

    void WriteProgramTheme(const QString& content)
    {
        WriteTheme(m_programDir, QStringLiteral("theme/htmlChat/"), content);
    }
    void WriteUserTheme(const QString& content)
    {
        WriteTheme(m_profileDir, QStringLiteral("userTheme/htmlChat/"), content);
    }

    CThemeParser Parser(ThemeSources sources = {})
    {
        return CThemeParser(QStringLiteral("chatTheme.html"), m_profileDir, m_programDir, std::move(sources));
    }

    zaqMessage Message(const char16_t* text, uint32_t flags = zaqMessageReceived | zaqMessageChat)
    {
        // The struct is zeroed first, so every field not set below is null or zero. The text
        // pointer is only borrowed and must outlive the message.
        zaqMessage message{};
        message.size = sizeof(zaqMessage);
        message.contact.contactId = u"ala@tlen.pl";
        message.contact.netClass = u"TLEN";
        message.text = text;
        message.flags = flags;
        message.time = kTime;
        return message;
    }

    // This is the same encoding FileUrl uses, but without its HTML escaping. That escaping leaves
    // a path unchanged as long as it holds no '&', '<', '>' or quotes.
    static QString Url(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

    QTemporaryDir m_folder;
    QString m_profileDir;
    QString m_programDir;
};

TEST_F(ThemeParser, ProgramThemeSectionsAreTakenVerbatimAndTheFirstBeginCounts)
{
    WriteProgramTheme(kAllSections);
    const CThemeParser parser = Parser();
    const QString folder = Url(m_programDir + QStringLiteral("theme/htmlChat/"));
    EXPECT_EQ(parser.ThemeFolder(), m_programDir + QStringLiteral("theme/htmlChat/")) << "the real case is kept";
    // Without a message only %path% is filled, so %name% in the header stays as typed.
    EXPECT_EQ(parser.Format(CThemeParser::kDocument, nullptr, nullptr, 1),
              QStringLiteral("[head %1 %name%][foot]").arg(folder));
    EXPECT_EQ(parser.Format(CThemeParser::kHeader, nullptr, nullptr, 1),
              QStringLiteral("[head %1 %name%]").arg(folder));
    EXPECT_EQ(parser.Format(CThemeParser::kFooter, nullptr, nullptr, 1), QStringLiteral("[foot]"));
    // The space in the folder name must come out as %20.
    EXPECT_TRUE(folder.contains(QStringLiteral("Program%20Files"))) << folder.toStdString();
    const zaqMessage message = Message(u"x");
    // With no findContact the id stands in as the name, and with no default avatar source the
    // avatar is empty.
    EXPECT_EQ(parser.Format(CThemeParser::kFullReceived, &message, nullptr, 1),
              QStringLiteral("\n  <p class=\"ala@tlen.pl\">ala@tlen.pl||13:05:09|x</p>\n"));
    // Kinds outside 0 to 9 give empty text.
    EXPECT_EQ(parser.Format(10, &message, nullptr, 1), QString());
    EXPECT_EQ(parser.Format(-1, &message, nullptr, 1), QString());
}

TEST_F(ThemeParser, UserThemeWithoutSectionsWins)
{
    WriteProgramTheme(kAllSections);
    // The user file opens, so it wins even though it has no sections, and every kind then formats
    // empty.
    WriteUserTheme(QStringLiteral("<html>no sections</html>"));
    const CThemeParser parser = Parser();
    const zaqMessage message = Message(u"x");
    for (int kind = 0; kind <= 9; ++kind)
        EXPECT_EQ(parser.Format(kind, kind == 0 ? nullptr : &message, nullptr, 1), QString()) << kind;
    EXPECT_EQ(parser.ThemeFolder(), m_profileDir + QStringLiteral("userTheme/htmlChat/"));
}

TEST_F(ThemeParser, HeaderWithoutEndMarkerStaysEmptyWhileTheFooterLoads)
{
    // The header's END marker lacks the space before "-->". So the header is not found and the
    // document is the footer alone.
    WriteProgramTheme(QStringLiteral("<!-- FOOTER::BEGIN -->F<!-- FOOTER::END --><!-- HEADER::BEGIN -->H"
                                     "<!-- HEADER::END--><!-- INFO::BEGIN -->I<!-- INFO::END -->"));
    const CThemeParser parser = Parser();
    EXPECT_EQ(parser.Format(CThemeParser::kDocument, nullptr, nullptr, 1), QStringLiteral("F"));
    const zaqMessage message = Message(u"x");
    EXPECT_EQ(parser.Format(CThemeParser::kInfo, &message, nullptr, 1), QStringLiteral("I"));
}

TEST_F(ThemeParser, NoThemeFormatsEverythingEmpty)
{
    // No theme file was written in either folder.
    const CThemeParser parser = Parser();
    const zaqMessage message = Message(u"x");
    EXPECT_EQ(parser.Format(CThemeParser::kDocument, nullptr, nullptr, 1), QString());
    EXPECT_EQ(parser.Format(CThemeParser::kFullReceived, &message, nullptr, 1), QString());
    EXPECT_EQ(parser.ThemeFolder(), QString());
}

TEST_F(ThemeParser, TextIsEscapedOnceUnlessItIsHtmlAndTypedPlaceholdersStay)
{
    WriteProgramTheme(kAllSections);
    const CThemeParser parser = Parser();
    // Escaped text keeps its own %name% and %time% as typed. The line feed stays and is followed
    // by <br/>.
    const zaqMessage plain = Message(u"a & <b> %name% %time%\nnext");
    EXPECT_EQ(parser.Format(CThemeParser::kPartReceived, &plain, nullptr, 1),
              QStringLiteral("PR:a &amp; &lt;b&gt; %name% %time%\n<br/>next"));
    const zaqMessage html = Message(u"<b>bold</b>", zaqMessageReceived | zaqMessageHtml);
    // With escape 0 the text counts as HTML and goes in unchanged.
    EXPECT_EQ(parser.Format(CThemeParser::kPartReceived, &html, nullptr, 0), QStringLiteral("PR:<b>bold</b>"));
}

TEST_F(ThemeParser, NoLinkFlagSkipsLinksAndBreaks)
{
    WriteProgramTheme(kAllSections);
    const CThemeParser parser = Parser();
    // Forty letters with no reset character need breaks, and the address needs a link, so the
    // NoLinks case must show neither.
    const QString longWord(40, u'a');
    const QString text = QStringLiteral("http://a.pl ") + longWord;
    const zaqMessage message =
        Message(reinterpret_cast<const char16_t*>(text.utf16()), zaqMessageReceived | zaqMessageNoLinks);
    // The text holds no '&', '<' or '>', so escaping leaves it unchanged and the line is the text
    // itself.
    EXPECT_EQ(parser.Format(CThemeParser::kPartReceived, &message, nullptr, 1), QStringLiteral("PR:") + text);
    zaqMessage linked = message;
    linked.flags = zaqMessageReceived;
    const QString line = parser.Format(CThemeParser::kPartReceived, &linked, nullptr, 1);
    EXPECT_TRUE(line.contains(QStringLiteral("<a href=\"http://a.pl\"")));
    EXPECT_TRUE(line.contains(QStringLiteral("<wbr/>")));
}

TEST_F(ThemeParser, SenderFromTheContactListWithItsAvatarElseTheIdAndTheDefaultAvatar)
{
    WriteProgramTheme(kAllSections);
    const QString avatar = m_folder.filePath(QStringLiteral("a #b?.png"));
    const QString fallback = m_folder.filePath(QStringLiteral("default.png"));
    QString askedId;
    QString askedClass;
    ThemeSources sources;
    // Records what the parser asked for, to check that it passes the message's id and net class.
    sources.findContact = [&](const QString& id, const QString& netClass) -> std::optional<ThemeSources::Contact> {
        askedId = id;
        askedClass = netClass;
        // The name holds '<' and '>' so the line shows whether it was escaped.
        if (id == u"known")
            return ThemeSources::Contact{QStringLiteral("Ala <i>"), avatar};
        return std::nullopt;
    };
    sources.defaultAvatarPath = [&] { return fallback; };
    const CThemeParser parser = Parser(sources);

    zaqMessage message = Message(u"x");
    message.contact.contactId = u"known";
    // A known contact gives its escaped display name and the URL of its own avatar.
    EXPECT_EQ(parser.Format(CThemeParser::kFullReceived, &message, nullptr, 1),
              QStringLiteral("\n  <p class=\"known\">Ala &lt;i&gt;|%1|13:05:09|x</p>\n").arg(Url(avatar)));
    EXPECT_EQ(askedId, QStringLiteral("known"));
    EXPECT_EQ(askedClass, QStringLiteral("TLEN"));
    // '#' and '?' must be percent-encoded, or a browser would read them as the start of a fragment
    // and a query.
    EXPECT_TRUE(Url(avatar).contains(QStringLiteral("%23b%3F.png"))) << Url(avatar).toStdString();

    message.contact.contactId = u"stranger";
    EXPECT_EQ(parser.Format(CThemeParser::kFullReceived, &message, nullptr, 1),
              QStringLiteral("\n  <p class=\"stranger\">stranger|%1|13:05:09|x</p>\n").arg(Url(fallback)));
    // A null contact id gives an empty id and name in the line, still with the default avatar.
    message.contact.contactId = nullptr;
    EXPECT_EQ(parser.Format(CThemeParser::kFullReceived, &message, nullptr, 1),
              QStringLiteral("\n  <p class=\"\">|%1|13:05:09|x</p>\n").arg(Url(fallback)));
}

TEST_F(ThemeParser, OwnLinesTakeNameFromTheSenderRecordAndTheProfileAvatar)
{
    WriteProgramTheme(kAllSections);
    const QString own = m_folder.filePath(QStringLiteral("me.png"));
    ThemeSources sources;
    sources.ownAvatarPath = [&] { return own; };
    sources.defaultAvatarPath = [] { return QStringLiteral("/default.png"); };
    const CThemeParser parser = Parser(sources);

    zaqContactId sender{};
    sender.contactId = u"me@tlen.pl";
    // The display name rides in reserved as a pointer to a UTF-16 literal.
    sender.reserved = reinterpret_cast<uintptr_t>(u"Ja");
    const zaqMessage message = Message(u"x", zaqMessageSent);
    EXPECT_EQ(parser.Format(CThemeParser::kFullSent, &message, &sender, 1),
              QStringLiteral("FS:Ja|me@tlen.pl|%1|x").arg(Url(own)));

    sources.ownAvatarPath = [] { return QString(); };
    const CThemeParser noAvatar = Parser(sources);
    EXPECT_EQ(noAvatar.Format(CThemeParser::kFullSent, &message, &sender, 1),
              QStringLiteral("FS:Ja|me@tlen.pl|file:///default.png|x"));
    // A zeroed sender record gives an empty name and id.
    zaqContactId empty{};
    EXPECT_EQ(noAvatar.Format(CThemeParser::kFullSent, &message, &empty, 1),
              QStringLiteral("FS:||file:///default.png|x"));
}

TEST_F(ThemeParser, HostileNamesAndIdsCannotLeaveTheirPlace)
{
    WriteProgramTheme(kAllSections);
    ThemeSources sources;
    sources.findContact = [](const QString&, const QString&) -> std::optional<ThemeSources::Contact> {
        return ThemeSources::Contact{QStringLiteral("<img src=x onerror=alert(1)>"), QString()};
    };
    const CThemeParser parser = Parser(sources);
    zaqMessage message = Message(u"x");
    message.contact.contactId = u"\"><script>alert(1)</script>";
    const QString line = parser.Format(CThemeParser::kFullReceived, &message, nullptr, 1);
    // No raw '<' may be left from the name or the id. The quote in the id is escaped as well, so
    // it cannot close the class attribute.
    EXPECT_FALSE(line.contains(u'<' + QStringLiteral("img"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("<script"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("class=\"&quot;&gt;&lt;script&gt;"))) << line.toStdString();
}

TEST_F(ThemeParser, PlaceholdersInsideValuesAreNotFilledInTurn)
{
    WriteProgramTheme(kAllSections);
    ThemeSources sources;
    sources.findContact = [](const QString&, const QString&) -> std::optional<ThemeSources::Contact> {
        return ThemeSources::Contact{QStringLiteral("%text% %time%"), QString()};
    };
    const CThemeParser parser = Parser(sources);
    // The address holds "onmouseover=" to check that it stays inside the quoted href and title.
    zaqMessage message = Message(u"http://a.pl/onmouseover=alert(1)//");
    message.contact.contactId = u"%name%";
    // The contact id %name% and the name "%text% %time%" come out literally. In the link text the
    // '.' restarts the run, so "pl/onmouseover" adds 14 counted characters and the break falls
    // after "onmouseover".
    EXPECT_EQ(
        parser.Format(CThemeParser::kFullReceived, &message, nullptr, 1),
        QStringLiteral("\n  <p class=\"%name%\">%text% %time%||13:05:09|<a href=\"http://a.pl/onmouseover=alert(1)//\" "
                       "target=\"_self\" title=\"http://a.pl/onmouseover=alert(1)//\">http://a.pl/onmouseover<wbr/>=a"
                       "lert(1)//</a></p>\n"));
}

TEST_F(ThemeParser, DateTimeOfAnotherDayShowsTheDate)
{
    WriteProgramTheme(kAllSections);
    const CThemeParser parser = Parser();
    zaqMessage message = Message(u"x", zaqMessageWarning);
    // kTime lies on an earlier day than now, so %datetime% shows date and time, while %date% shows
    // the date alone.
    EXPECT_EQ(parser.Format(CThemeParser::kWarning, &message, nullptr, 1), QStringLiteral("W:07/03/2009 13:05:09"));
    EXPECT_EQ(parser.Format(CThemeParser::kError, &message, nullptr, 1), QStringLiteral("E:07/03/2009"));
    // A line stamped now shows only the time, with no '/' from a date.
    message.time = static_cast<int64_t>(std::time(nullptr));
    EXPECT_FALSE(parser.Format(CThemeParser::kWarning, &message, nullptr, 1).contains(u'/'));
}

} // namespace
