#include "ThemeParser.h"

#include "ThemeText.h"

#include "GraphManager.h"
#include "ProfileManager.h"
#include "zaq/zaqMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

CThemeParser* g_pThemeParser = nullptr;

namespace {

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

QString FileUrl(const QString& path)
{
    if (path.isEmpty())
        return {};
    return EscapeTemplateValue(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

QString Utf16(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

// The own display name rides in the identity's pointer-sized field after the net id and the carried int.
QString OwnDisplayName(const zaqContactId& sender)
{
    return Utf16(reinterpret_cast<const char16_t*>(sender.reserved));
}

// A file the image store or the profile knows, when it is a real file (not a resource of the program).
QString RealFile(const QString& path)
{
    return !path.isEmpty() && !path.startsWith(u':') && QFileInfo(path).isFile() ? path : QString();
}

ThemeSources HostSources()
{
    ThemeSources sources;
    // The contact list is not part of the host yet: no line finds its contact's entry.
    sources.findContact = [](const QString&, const QString&) { return std::optional<ThemeSources::Contact>(); };
    sources.ownAvatarPath = [] {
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

QString ProfileDir()
{
    return g_pProfileManager != nullptr ? g_pProfileManager->GetProfileDir() : QString();
}

QString ProgramDir()
{
    return g_pProfileManager != nullptr ? g_pProfileManager->GetProgramDir() : QString();
}

// Every placeholder of the template replaced by its value in one pass, so that a value is never searched for
// placeholders itself: a name holding "%text%" stays that name. Unknown placeholders stay as they are.
QString FillTemplate(const QString& line, const CThemeParser::Placeholders& values)
{
    QString filled;
    filled.reserve(line.size() + 256);
    qsizetype copied = 0;
    qsizetype open = line.indexOf(u'%');
    while (open >= 0) {
        const qsizetype close = line.indexOf(u'%', open + 1);
        if (close < 0)
            break;
        const auto value = values.find(line.mid(open + 1, close - open - 1));
        if (value == values.end()) {
            open = close;
            continue;
        }
        filled += QStringView(line).mid(copied, open - copied);
        filled += value->second;
        copied = close + 1;
        open = line.indexOf(u'%', copied);
    }
    filled += QStringView(line).mid(copied);
    return filled;
}

} // namespace

CThemeParser::CThemeParser(const QString& fileName) : CThemeParser(fileName, ProfileDir(), ProgramDir(), HostSources())
{
}

CThemeParser::CThemeParser(const QString& fileName, const QString& profileDir, const QString& programDir,
                           ThemeSources sources)
    : m_sources(std::move(sources))
{
    if (!profileDir.isEmpty() && Load(profileDir + QStringLiteral("userTheme/htmlChat/") + fileName))
        return;
    if (!programDir.isEmpty())
        Load(programDir + QStringLiteral("theme/htmlChat/") + fileName);
}

CThemeParser::~CThemeParser()
{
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
    m_themeFolder = QFileInfo(path).absolutePath() + u'/';
    return true;
}

QString CThemeParser::Template(int kind) const
{
    switch (kind) {
    case kDocument:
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
    default:
        return {};
    }
}

QString CThemeParser::Format(int kind, const zaqMessage* message, const zaqContactId* sender, int escape) const
{
    const QString line = Template(kind);
    if (message == nullptr)
        return FillTemplate(line, {{QStringLiteral("path"), FileUrl(m_themeFolder)}});

    QString text = Utf16(message->text);
    if (escape != 0)
        text = EscapeMessageText(text);
    if ((message->flags & zaqMessageNoLinks) == 0)
        LinkifyText(text);

    Placeholders values = SenderValues(*message, sender);
    values[QStringLiteral("path")] = FileUrl(m_themeFolder);
    values[QStringLiteral("time")] = EscapeTemplateValue(FormatTimeStamp(message->time, 2));
    values[QStringLiteral("date")] = EscapeTemplateValue(FormatTimeStamp(message->time, 1));
    values[QStringLiteral("datetime")] = EscapeTemplateValue(FormatTimeStamp(message->time, 0));
    values[QStringLiteral("text")] = text;
    return FillTemplate(line, values);
}

CThemeParser::Placeholders CThemeParser::SenderValues(const zaqMessage& message, const zaqContactId* sender) const
{
    Placeholders values;
    QString avatar;
    if (sender != nullptr) {
        values[QStringLiteral("name")] = EscapeTemplateValue(OwnDisplayName(*sender));
        values[QStringLiteral("id")] = EscapeTemplateValue(Utf16(sender->contactId));
        if (m_sources.ownAvatarPath)
            avatar = m_sources.ownAvatarPath();
    } else {
        const QString contactId = Utf16(message.contact.contactId);
        std::optional<ThemeSources::Contact> contact;
        if (m_sources.findContact)
            contact = m_sources.findContact(contactId, Utf16(message.contact.netClass));
        values[QStringLiteral("name")] = EscapeTemplateValue(contact ? contact->displayName : contactId);
        values[QStringLiteral("id")] = EscapeTemplateValue(contactId);
        if (contact)
            avatar = contact->avatarPath;
    }
    if (avatar.isEmpty() && m_sources.defaultAvatarPath)
        avatar = m_sources.defaultAvatarPath();
    values[QStringLiteral("avatar")] = FileUrl(avatar);
    return values;
}
