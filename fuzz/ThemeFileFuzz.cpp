// A chat theme file from the user's theme folder ("userTheme/htmlChat/chatTheme.html"). The input is the file.
//
// Checks: loading and formatting every kind of line survive any file; each template, with the theme folder put back
// for "%path%", is a piece of the file as read (UTF-8, up to its first zero byte).
#include "FuzzFail.h"
#include "FuzzFiles.h"
#include "ThemeParser.h"

#include "zaq/zaqMessage.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_folder = Folder().mkpath(QStringLiteral("userTheme/htmlChat"));
    Q_UNUSED(s_folder);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WriteWhole(Folder().filePath(QStringLiteral("userTheme/htmlChat/chatTheme.html")), bytes);

    const CThemeParser parser(QStringLiteral("chatTheme.html"), Folder().path() + u'/', QString(), ThemeSources());
    const QString file = QString::fromUtf8(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
    const QString folderUrl =
        QUrl::fromLocalFile(parser.ThemeFolder()).toString(QUrl::FullyEncoded).replace(u'&', QStringLiteral("&amp;"));
    for (const int kind : {CThemeParser::kHeader, CThemeParser::kFooter}) {
        QString section = parser.Format(kind, nullptr, nullptr, 1);
        if (!file.contains(section.replace(folderUrl, QStringLiteral("%path%"))))
            Fail("a template is no piece of the theme file");
    }
    zaqMessage message{};
    message.contact.contactId = u"ala@tlen.pl";
    message.text = u"tekst & http://a.pl";
    for (int kind = -1; kind <= 10; ++kind)
        parser.Format(kind, &message, nullptr, 1);
    return 0;
}
