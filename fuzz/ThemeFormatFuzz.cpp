// A line of a conversation view made from what a peer chooses: its id (shown as its name too, as for a contact not on
// the list) and its message text. The input is the two in UTF-8, separated by a zero byte; a second zero byte asks
// for a line without links.
//
// Checks: apart from the links, word breaks and line breaks the formatter makes, the line has exactly the template's
// elements and attributes; no value leaves its attribute or adds an element.
#include "FuzzFail.h"
#include "FuzzFiles.h"
#include "ThemeParser.h"

#include "zaq/zaqMessage.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {

const QString kTheme = QStringLiteral("<!-- CHAT-FULL-RECV::BEGIN --><p title=\"%id%\" class=\"%name%\">"
                                      "<img src=\"%avatar%\">%name% %time% %text%</p><!-- CHAT-FULL-RECV::END -->");

const CThemeParser& Parser()
{
    static const CThemeParser parser = [] {
        Folder().mkpath(QStringLiteral("theme/htmlChat"));
        WriteWhole(Folder().filePath(QStringLiteral("theme/htmlChat/chatTheme.html")), kTheme.toUtf8());
        ThemeSources sources;
        sources.findContact = [](const QString&, const QString&) -> std::optional<ThemeSources::Contact> {
            return std::nullopt;
        };
        sources.defaultAvatarPath = [] { return QStringLiteral("/default avatar.png"); };
        return CThemeParser(QStringLiteral("chatTheme.html"), QString(), Folder().path() + u'/', sources);
    }();
    return parser;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    const QString id = QString::fromUtf8(parts.value(0));
    const QString text = QString::fromUtf8(parts.value(1));

    zaqMessage message{};
    message.contact.contactId = reinterpret_cast<const char16_t*>(id.utf16());
    message.text = reinterpret_cast<const char16_t*>(text.utf16());
    message.flags = zaqMessageReceived | (parts.size() > 3 ? zaqMessageNoLinks : 0);
    const QString line = Parser().Format(1, &message, nullptr, 1);

    static const QRegularExpression made(QStringLiteral("<a href=\"https?://[^\"<>]*\" target=\"_self\" "
                                                        "title=\"[^\"<>]*\">|</a>|<wbr/>|<br/>"));
    static const QRegularExpression shape(QStringLiteral("^<p title=\"[^\"<>]*\" class=\"[^\"<>]*\">"
                                                         "<img src=\"file:///default%20avatar.png\">[^<>]*</p>$"));
    QString rest = line;
    rest.remove(made);
    if (!shape.match(rest).hasMatch())
        Fail("a value left its place in the template");
    return 0;
}
