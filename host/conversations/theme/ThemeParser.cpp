/*
 * Loads the chat theme file and fills its templates for one line or for the whole document. The
 * constructor tries the profile's user theme and then the program's. Load cuts the file's text
 * into named sections, each taken from between a BEGIN marker and an END marker. Format picks a
 * section by kind, and FillTemplate walks it once, asking a callback for each %name%. That
 * callback builds the sender through Sender (at most once per call), the text through
 * PreparedText, the time stamps through CLineTimes and the avatar URL through AvatarUrl, which
 * caches its last result. The host's profile and image managers are reached only through the
 * ThemeSources lambdas that HostSources builds.
 */
#include "ThemeParser.h"

#include "LineTimes.h"
#include "ThemeText.h"

#include "GraphManager.h"
#include "ProfileManager.h"
#include "zaq/zaqMessage.h"
#include "mortar/TextConvert.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVarLengthArray>

#include <ctime>

CThemeParser* g_pThemeParser = nullptr;

namespace {

// Only the first BEGIN marker of a name counts, and the END searched for is the first one after
// it. If either marker is missing the section is empty, so a misspelt "<!-- HEADER::END-->" leaves
// the header empty while other sections still load.
QString Section(const QString& theme, const QString& name)
{
    const QString begin = QStringLiteral("<!-- %1::BEGIN -->").arg(name);
    const QString end = QStringLiteral("<!-- %1::END -->").arg(name);
    const qsizetype start = theme.indexOf(begin);
    if (start < 0)
        return {};
    const qsizetype from = start + begin.size();
    const qsizetype stop = theme.indexOf(end, from);
    if (stop < 0)
        return {};
    return theme.mid(from, stop - from);
}

// An empty path gives an empty string, not a URL. Otherwise the path is percent-encoded (space,
// '#', '?') and then HTML-escaped, so the result can go straight into a quoted attribute.
QString FileUrl(const QString& path)
{
    if (path.isEmpty())
        return {};
    return EscapeTemplateValue(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

// The own display name rides in the identity's pointer-sized field after the net id and the carried int.
QString OwnDisplayName(const zaqContactId& sender)
{
    // The field is read as zero-terminated UTF-16 text, so whoever fills the record must have
    // stored such a pointer there.
    return FromUtf16(reinterpret_cast<const char16_t*>(sender.reserved));
}

// A picture the image store or the profile loaded, when it came from a file (not from the program's resources, and
// not the profile's "NULL" for none).
QString RealFile(const QString& path)
{
    return path.startsWith(u'/') ? path : QString();
}

// The lambdas capture nothing and read the global managers each time they are called, not when
// they are built. Without a manager they answer empty.
ThemeSources HostSources(decltype(ThemeSources::findContact) findContact)
{
    ThemeSources sources;
    sources.findContact = std::move(findContact);
    sources.ownAvatarPath = [] {
        // A null avatar image means the profile has none, so its path is not used even when it is
        // set.
        if (g_pProfileManager == nullptr || g_pProfileManager->GetCurrentProfile().avatar.isNull())
            return QString();
        return RealFile(g_pProfileManager->GetCurrentProfile().avatarPath);
    };
    sources.defaultAvatarPath = [] {
        const CGraphEntry* entry =
            g_pGraphManager != nullptr ? g_pGraphManager->FindImage(QStringLiteral("Image/DefaultAvatar")) : nullptr;
        return entry != nullptr ? RealFile(entry->source) : QString();
    };
    return sources;
}

// An empty folder makes the constructor skip that place.
QString ProfileDir()
{
    return g_pProfileManager != nullptr ? g_pProfileManager->GetProfileDir() : QString();
}

QString ProgramDir()
{
    return g_pProfileManager != nullptr ? g_pProfileManager->GetProgramDir() : QString();
}

// Every placeholder of the template replaced by its value in one pass, so that a value is never searched for
// placeholders itself: a name holding "%text%" stays that name. `value` answers false for a name that is no
// placeholder, which then stays as it is.
template <typename Value> QString FillTemplate(const QString& line, Value&& value)
{
    struct Piece
    {
        QStringView fixed;
        QString value;
    };
    // Pieces keep views into `line`, which outlives them, plus the value that follows each view.
    // `length` sums them so the result is built with a single allocation.
    QVarLengthArray<Piece, 16> pieces;
    qsizetype copied = 0;
    qsizetype length = 0;
    qsizetype open = line.indexOf(u'%');
    QString replacement;
    while (open >= 0) {
        const qsizetype close = line.indexOf(u'%', open + 1);
        // A lone '%' with no partner ends the search, and everything after the last filled
        // placeholder is copied as it is.
        if (close < 0)
            break;
        if (!value(QStringView(line).mid(open + 1, close - open - 1), replacement)) {
            // An unknown name leaves both '%' in place, and its closing '%' becomes the next
            // opener. In "5% %text%" the pair around " " stays as text and the next pair, around
            // "text", is filled.
            open = close;
            continue;
        }
        pieces.push_back({QStringView(line).mid(copied, open - copied), replacement});
        length += pieces.back().fixed.size() + replacement.size();
        copied = close + 1;
        open = line.indexOf(u'%', copied);
    }
    // When nothing was filled, the template itself is handed back unchanged.
    if (pieces.empty())
        return line;
    const QStringView rest = QStringView(line).mid(copied);
    QString filled;
    filled.reserve(length + rest.size());
    for (const Piece& piece : pieces) {
        filled += piece.fixed;
        filled += piece.value;
    }
    filled += rest;
    return filled;
}

} // namespace

CThemeParser::CThemeParser(const QString& fileName, decltype(ThemeSources::findContact) findContact)
    : CThemeParser(fileName, ProfileDir(), ProgramDir(), HostSources(std::move(findContact)))
{
}

CThemeParser::CThemeParser(const QString& fileName, const QString& profileDir, const QString& programDir,
                           ThemeSources sources)
    : m_sources(std::move(sources))
{
    // Load answers true as soon as the file opens. So a user theme without any sections still wins
    // over the program's, and every template then stays empty.
    if (!profileDir.isEmpty() && Load(profileDir + QStringLiteral("userTheme/htmlChat/") + fileName))
        return;
    // When neither file opens, every template and the theme folder stay empty, and Format returns
    // empty text.
    if (!programDir.isEmpty())
        Load(programDir + QStringLiteral("theme/htmlChat/") + fileName);
}

CThemeParser::~CThemeParser()
{
    // The global is cleared only when it points at this object, so destroying another parser
    // leaves it alone.
    if (g_pThemeParser == this)
        g_pThemeParser = nullptr;
}

bool CThemeParser::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // The theme is read as a zero-terminated text.
    const qsizetype terminator = bytes.indexOf('\0');
    if (terminator >= 0)
        bytes.truncate(terminator);
    const QString theme = QString::fromUtf8(bytes);
    m_header = Section(theme, QStringLiteral("HEADER"));
    m_footer = Section(theme, QStringLiteral("FOOTER"));
    m_fullReceived = Section(theme, QStringLiteral("CHAT-FULL-RECV"));
    m_partReceived = Section(theme, QStringLiteral("CHAT-PART-RECV"));
    m_fullSent = Section(theme, QStringLiteral("CHAT-FULL-SEND"));
    m_partSent = Section(theme, QStringLiteral("CHAT-PART-SEND"));
    m_warning = Section(theme, QStringLiteral("WARNING"));
    m_error = Section(theme, QStringLiteral("ERROR"));
    m_info = Section(theme, QStringLiteral("INFO"));
    // The folder's URL is made once here, not for each line, because every "%path%" uses it.
    m_themeFolder = QFileInfo(path).absolutePath() + u'/';
    m_themeFolderUrl = FileUrl(m_themeFolder);
    return true;
}

QString CThemeParser::Template(int kind) const
{
    switch (kind) {
    case kDocument:
        // The document is the header directly followed by the footer.
        return m_header + m_footer;
    case kFullReceived:
        return m_fullReceived;
    case kFullSent:
        return m_fullSent;
    case kPartReceived:
        return m_partReceived;
    case kPartSent:
        return m_partSent;
    case kWarning:
        return m_warning;
    case kError:
        return m_error;
    case kInfo:
        return m_info;
    case kHeader:
        return m_header;
    case kFooter:
        return m_footer;
    // Any kind outside 0 to 9 gives an empty template, so Format returns empty text.
    default:
        return {};
    }
}

QString CThemeParser::Format(int kind, const zaqMessage* message, const zaqContactId* sender, int escape) const
{
    const QString line = Template(kind);
    // The callback always sets the folder URL but answers true only for "path". So "%name%" in a
    // header stays as typed.
    if (message == nullptr) {
        return FillTemplate(line, [this](QStringView name, QString& value) {
            value = m_themeFolderUrl;
            return name == u"path";
        });
    }

    // The sender is looked up only when the template asks for name, id or avatar, so a template
    // without them never calls findContact.
    std::optional<LineSender> lineSender;
    // The current time decides what %datetime% shows: a line from an earlier day gets date and
    // time, a line from today gets the time alone.
    CLineTimes times(message->time, static_cast<int64_t>(std::time(nullptr)));
    const auto senderValue = [&]() -> const LineSender& {
        if (!lineSender)
            lineSender = Sender(*message, sender);
        return *lineSender;
    };
    // Values are made only for the names the template holds. %text% is prepared again for each
    // occurrence. Sender name and id come already escaped from Sender, the avatar is escaped
    // inside FileUrl, and the times are escaped here.
    return FillTemplate(line, [&](QStringView name, QString& value) {
        if (name == u"text")
            value = PreparedText(*message, escape);
        else if (name == u"name")
            value = senderValue().name;
        else if (name == u"id")
            value = senderValue().id;
        else if (name == u"avatar")
            value = AvatarUrl(senderValue().avatarPath);
        else if (name == u"path")
            value = m_themeFolderUrl;
        else if (name == u"time")
            value = EscapeTemplateValue(times.Time());
        else if (name == u"date")
            value = EscapeTemplateValue(times.Date());
        else if (name == u"datetime")
            value = EscapeTemplateValue(times.DateTime());
        else
            return false;
        return true;
    });
}

QString CThemeParser::PreparedText(const zaqMessage& message, int escape)
{
    // A null text gives an empty line.
    const QStringView raw = message.text != nullptr ? QStringView(message.text) : QStringView();
    // With escape zero the text is taken as HTML and put in as it is. The NoLinks flag turns off
    // both links and word breaks, since both come from LinkifyText.
    QString text = escape != 0 ? EscapeMessageText(raw) : raw.toString();
    if ((message.flags & zaqMessageNoLinks) == 0)
        LinkifyText(text);
    return text;
}

CThemeParser::LineSender CThemeParser::Sender(const zaqMessage& message, const zaqContactId* sender) const
{
    LineSender line;
    // A non-null sender marks a line the user sent: its name and id come from that record and its
    // avatar from the profile. Otherwise the message's contact is looked up.
    if (sender != nullptr) {
        line.name = EscapeTemplateValue(OwnDisplayName(*sender));
        line.id = EscapeTemplateValue(FromUtf16(sender->contactId));
        if (m_sources.ownAvatarPath)
            line.avatarPath = m_sources.ownAvatarPath();
    } else {
        const QString contactId = FromUtf16(message.contact.contactId);
        std::optional<ThemeSources::Contact> contact;
        if (m_sources.findContact)
            contact = m_sources.findContact(contactId, FromUtf16(message.contact.netClass));
        // Without findContact, or when it finds nothing, the contact id stands in as the name and
        // the avatar stays empty.
        line.name = EscapeTemplateValue(contact ? contact->displayName : contactId);
        line.id = EscapeTemplateValue(contactId);
        if (contact)
            line.avatarPath = contact->avatarPath;
    }
    // In both cases an empty avatar falls back to the default one, when a source for it is set.
    if (line.avatarPath.isEmpty() && m_sources.defaultAvatarPath)
        line.avatarPath = m_sources.defaultAvatarPath();
    return line;
}

// The URL of the avatar last shown is kept: a conversation shows the same few avatars over and over.
QString CThemeParser::AvatarUrl(const QString& path) const
{
    // The isNull test forces the first computation. An empty path gives a null URL, so it is
    // recomputed each time, which costs little since FileUrl returns at once.
    if (path != m_lastAvatarPath || m_lastAvatarUrl.isNull()) {
        m_lastAvatarPath = path;
        m_lastAvatarUrl = FileUrl(path);
    }
    return m_lastAvatarUrl;
}
