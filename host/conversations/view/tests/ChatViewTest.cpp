/*
 * Exercises a real web view set up as a conversation tab would be: a theme written to a temporary
 * folder, a theme parser, the window.external object, a host window with the context menu, and a
 * browser loaded with the formatted theme document. The tests append lines, run scripts in the
 * page and send real mouse and drag events. They then check what the page shows and what gets out
 * of it: extra elements, window.external, links handed to the desktop, files outside the theme,
 * network, clipboard and navigation. QDesktopServices handlers are replaced by a recorder, so
 * nothing is really opened.
 */
#include "ChatViewDocument.h"
#include "ChatViewMenu.h"
#include "ImpIDispatch.h"
#include "ThemeParser.h"
#include "WebTestSupport.h"

#include "zaq/zaqMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Records the addresses QDesktopServices is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // Must stay a slot, since setUrlHandler calls it by the name "Open".
    void Open(const QUrl& url) { opened.append(url); }
};

// A window hosting a view with the conversation menu, as the conversation tab does.
class HostWindow : public CWnd
{
public:
    CChatViewMenu* menu = nullptr;

protected:
    // Commands go to the menu first; anything it does not handle falls through to the window's
    // default handling.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (menu != nullptr && menu->OnCommand(LOWORD(wParam)))
            return TRUE;
        return CWnd::OnCommand(wParam, lParam);
    }
};

// A minimal theme: a header and footer that open and close the document, a full received line with
// avatar, name and id, and a partial line with text only. The header links a style sheet and a
// picture by relative and %path% addresses, so the tests can tell whether the theme folder serves
// them.
const QString kTheme = QStringLiteral(
    "<!-- HEADER::BEGIN --><html><head><link rel=\"stylesheet\" href=\"theme.css\"></head><body>"
    "<img id=\"logo\" src=\"%path%logo.png\"><!-- HEADER::END -->"
    "<!-- FOOTER::BEGIN --></body></html><!-- FOOTER::END -->"
    "<!-- CHAT-FULL-RECV::BEGIN --><div class=\"line\" title=\"%id%\"><img class=\"avatar\" src=\"%avatar%\">"
    "<b>%name%</b> <span>%text%</span></div><!-- CHAT-FULL-RECV::END -->"
    "<!-- CHAT-PART-RECV::BEGIN --><div class=\"line\"><span>%text%</span></div><!-- CHAT-PART-RECV::END -->");

class ChatView : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The space and '#' in this path, and the '?' in the avatar's name, carry meaning in URLs;
        // the first test shows that pictures still load from such paths.
        m_themeFolder = m_folder.filePath(QStringLiteral("Program #1/theme/htmlChat/"));
        ASSERT_TRUE(QDir().mkpath(m_themeFolder));
        WriteFile(m_themeFolder + QStringLiteral("chatTheme.html"), kTheme.toUtf8());
        WriteFile(m_themeFolder + QStringLiteral("theme.css"), "body { margin: 0px; }");
        WritePicture(m_themeFolder + QStringLiteral("logo.png"));
        m_avatar = m_folder.filePath(QStringLiteral("avatar ?.png"));
        WritePicture(m_avatar);
        // A file outside the theme folder, used as the target of file-reading attempts.
        WriteFile(m_folder.filePath(QStringLiteral("secret.txt")), "secret");

        ThemeSources sources;
        // Every contact resolves to the same name and avatar; m_contactName is read when a line is
        // formatted, so a test may change it before appending.
        sources.findContact = [this](const QString&, const QString&) -> std::optional<ThemeSources::Contact> {
            return ThemeSources::Contact{m_contactName, m_avatar};
        };
        m_theme = std::make_unique<CThemeParser>(QStringLiteral("chatTheme.html"), QString(),
                                                 m_folder.filePath(QStringLiteral("Program #1/")), sources);
        // Set before StartThemeView, which adds the external object's script only when this global
        // is set.
        g_pImpIDispatch = &m_external;

        ASSERT_TRUE(m_host.Create(QString(), QString(), 0, RECT{0, 0, 500, 400}, nullptr, 0));
        ASSERT_TRUE(m_browser->Create(QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 400}, &m_host, 1043));
        m_menu = std::make_unique<CChatViewMenu>(m_host, *m_browser);
        m_host.menu = m_menu.get();
        m_host.ShowWindow(SW_SHOW);
        // Loads the document part of the theme once; lines are added afterwards by AppendLine.
        StartThemeView(*m_browser, m_theme->Format(CThemeParser::kDocument, nullptr, nullptr, 1),
                       m_theme->ThemeFolder());
    }

    // Clears the global so no later code reaches this fixture's object after it is gone.
    void TearDown() override { g_pImpIDispatch = nullptr; }

    static void WriteFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static void WritePicture(const QString& path)
    {
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path, "PNG"));
    }

    void AppendLine(int kind, const QString& text, const char16_t* contactId = u"ala")
    {
        // Zero-initialised so unset fields stay empty; the text pointer borrows `text`'s buffer,
        // which lives until Format returns.
        zaqMessage message{};
        message.contact.contactId = contactId;
        message.contact.netClass = u"TLEN";
        message.text = reinterpret_cast<const char16_t*>(text.utf16());
        message.flags = zaqMessageReceived;
        AppendViewLine(*m_browser, m_theme->Format(kind, &message, nullptr, 1), kConversationScroll);
    }

    // The value of a script run in the page's own world, where the theme's scripts run.
    QVariant EvaluateInPage(const QString& script)
    {
        // Waits for loading to end so the script runs in the loaded document.
        EXPECT_TRUE(WaitUntil([&] { return !m_browser->IsBusy(); }));
        std::optional<QVariant> result;
        // MainWorld is where the page's own scripts run, so a canary set by an injected handler or
        // by markup would be visible here.
        m_browser->Page()->runJavaScript(script, QWebEngineScript::MainWorld,
                                         [&](const QVariant& value) { result = value; });
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
        // On timeout this is an invalid QVariant, which reads as an empty string or false.
        return result.value_or(QVariant());
    }

    QWidget* ViewInput() const
    {
        // Input events must go to the view's focus proxy, the widget that actually receives them.
        auto* view = m_browser->findChild<QWebEngineView*>();
        return view != nullptr ? view->focusProxy() : nullptr;
    }

    QPoint CenterOf(const QString& selector)
    {
        // If the selector matches nothing, the script throws, the list is not two numbers, and (0,
        // 0) is returned.
        const QVariantList box =
            Evaluate(*m_browser, QStringLiteral("(function () { const r = document.querySelector('%1')"
                                                ".getBoundingClientRect(); return [r.left + r.width / 2, "
                                                "r.top + r.height / 2]; })()")
                                     .arg(selector))
                .toList();
        return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint();
    }

    QTemporaryDir m_folder;
    QString m_themeFolder;
    QString m_avatar;
    QString m_contactName = QStringLiteral("Ala");
    std::unique_ptr<CThemeParser> m_theme;
    CImpIDispatch m_external;
    HostWindow m_host;
    CWebBrowser* m_browser = new CWebBrowser;
    std::unique_ptr<CChatViewMenu> m_menu;
};

TEST_F(ChatView, ThemeViewShowsItsPicturesAndStyleAndAppendsLinesInOrder)
{
    AppendLine(CThemeParser::kFullReceived, QStringLiteral("pierwsza"));
    AppendLine(CThemeParser::kPartReceived, QStringLiteral("druga"));
    // Both pictures are 8 pixels wide once loaded, so a width of 8 shows the logo came through the
    // theme folder and the avatar through its own path.
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(*m_browser, QStringLiteral("document.getElementById('logo').naturalWidth")).toInt() == 8 &&
               Evaluate(*m_browser, QStringLiteral("document.querySelector('.avatar').naturalWidth")).toInt() == 8;
    }));
    // A zero margin shows theme.css was loaded relative to the document's base.
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("getComputedStyle(document.body).marginTop")).toString(),
              QStringLiteral("0px"));
    // The contact's name and both texts appear, in the order they were appended.
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.body.innerText")).toString().simplified(),
              QStringLiteral("Ala pierwsza druga"));
}

TEST_F(ChatView, WindowExternalAnswersTheMarkerOnlyAndCannotBeReplaced)
{
    // Any name with the three-character prefix reads as the marker; a shorter name, or an
    // unrelated one such as a browser's own method, is undefined.
    EXPECT_EQ(EvaluateInPage(QStringLiteral("window.external.qobzaq")).toString(), QStringLiteral("qobzaq"));
    EXPECT_EQ(EvaluateInPage(QStringLiteral("window.external.qobAnything")).toString(), QStringLiteral("qobzaq"));
    EXPECT_EQ(EvaluateInPage(QStringLiteral("typeof window.external.qo")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(EvaluateInPage(QStringLiteral("typeof window.external.AddSearchProvider")).toString(),
              QStringLiteral("undefined"));
    // The marker is a string, so calling it throws.
    EXPECT_EQ(
        EvaluateInPage(QStringLiteral("try { window.external.qobzaq(); 'ran' } catch (e) { 'threw' }")).toString(),
        QStringLiteral("threw"));
    // Neither replacing window.external nor writing a property on it changes what the page reads.
    EXPECT_EQ(EvaluateInPage(QStringLiteral("try { window.external = {qobzaq: 'x'}; } catch (e) {} "
                                            "window.external.qob = 'y'; window.external.qobzaq"))
                  .toString(),
              QStringLiteral("qobzaq"));
}

TEST_F(ChatView, HostileNamesIdsAndTextsAddNoElementOrAttribute)
{
    // Every element the theme and the formatter make, with the attributes they give it.
    const QString strangers = QStringLiteral(
        "(function () { const made = {DIV: 'class,title', IMG: 'class,id,src', B: '', SPAN: '', WBR: '', BR: '',"
        "  A: 'href,target,title'}; return Array.from(document.body.querySelectorAll('*')).filter(e => {"
        "  const names = Array.from(e.attributes).map(a => a.name);"
        "  return !(e.tagName in made) || names.some(n => !made[e.tagName].split(',').includes(n)); })"
        "  .map(e => e.outerHTML).join(' '); })()");
    UrlRecorder recorder;
    // A clicked http link lands in the recorder instead of being opened.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");
    // Each canary number marks one route: contact name (1), text (2), id (3 and 4) and link text
    // (5 and 6).
    m_contactName = QStringLiteral("<img src=x onerror=\"window.canary=1\">");
    AppendLine(CThemeParser::kFullReceived, QStringLiteral("<img src=x onerror=\"window.canary=2\">"),
               u"\"><script>window.canary=3</script><img src=x onerror=\"window.canary=4\">");
    AppendLine(CThemeParser::kPartReceived,
               QStringLiteral("http://a.pl/\"onmouseover=\"window.canary=5\" "
                              "javascript://%0Awindow.canary=6 http://a.pl http://a.pl/b"));
    EXPECT_EQ(Evaluate(*m_browser, strangers).toString(), QString());
    // Only the theme's logo and the full line's avatar are pictures.
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.images.length")).toInt(), 2);
    // The quote and handler stay inside the first link's address, and the javascript: address
    // becomes no link at all.
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("Array.from(document.links).map(a => a.getAttribute('href'))"
                                                  ".join(' ')"))
                  .toString(),
              QStringLiteral("http://a.pl/\"onmouseover=\"window.canary=5\" http://a.pl http://a.pl/b"));
    // Hovering over and clicking the link and the name would fire any handler that slipped
    // through.
    for (const QString& selector : {QStringLiteral("a"), QStringLiteral(".line b")}) {
        const QPoint point = CenterOf(selector);
        QTest::mouseMove(ViewInput(), point);
        QTest::mouseClick(ViewInput(), Qt::LeftButton, {}, point);
    }
    QTest::qWait(300);
    // Checked in the page's own world, where such a handler would have set it.
    EXPECT_EQ(EvaluateInPage(QStringLiteral("typeof window.canary")).toString(), QStringLiteral("undefined"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(ChatView, ClickedWebAndMailLinksGoToTheDesktopOtherSchemesNowhere)
{
    UrlRecorder recorder;
    // Handlers for every scheme, so a link wrongly handed over is recorded instead of opened.
    for (const char* scheme : {"http", "https", "mailto", "ftp", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Open");
    Evaluate(
        *m_browser,
        QStringLiteral("document.body.innerHTML = '<p style=\"font-size: 30px\">"
                       "<a id=\"web\" href=\"http://127.0.0.1/a\">web</a><br><a id=\"mail\" "
                       "href=\"mailto:ala@example.com\">mail</a><br><a id=\"ftp\" href=\"ftp://127.0.0.1/\">ftp</a>"
                       "<br><a id=\"file\" href=\"secret.txt\">file</a></p>'; 0"));
    for (const char* id : {"web", "mail", "ftp", "file"}) {
        const QPoint point = CenterOf(QStringLiteral("#") + QString::fromLatin1(id));
        QTest::mouseClick(ViewInput(), Qt::LeftButton, {}, point);
    }
    // Once the two expected links arrive, a further pause gives any ftp or file link time to show
    // up too.
    EXPECT_TRUE(WaitUntil([&] { return recorder.opened.size() >= 2; }));
    QTest::qWait(300);
    // Only the web and mail links reach the desktop, in click order.
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/a")),
                                            QUrl(QStringLiteral("mailto:ala@example.com"))}));
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.getElementById('web') !== null")).toBool(), true)
        << "the view stayed where it was";
    for (const char* scheme : {"http", "https", "mailto", "ftp", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(ChatView, AfterAClickOnlyThatClickedLinkOpensNeverAScriptsAddress)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");
    Evaluate(*m_browser,
             QStringLiteral("document.body.innerHTML = '<p style=\"font-size: 30px\"><span id=\"t\">plain text</span>"
                            "<br><a id=\"bent\" href=\"http://127.0.0.1/shown\">bent</a><br>"
                            "<a id=\"ok\" href=\"http://127.0.0.1/ok\">ok</a></p>'; 0"));
    // The span's handler navigates on an ordinary click, and the bent link cancels its own click
    // to navigate elsewhere; neither address may be opened.
    EvaluateInPage(QStringLiteral(
        "document.getElementById('t').addEventListener('click', () => { location.href = 'http://127.0.0.1/leak?' + "
        "encodeURIComponent(document.body.innerText); });"
        "document.getElementById('bent').addEventListener('click', event => { event.preventDefault(); "
        "location.href = 'http://127.0.0.1/elsewhere'; }); 0"));
    for (const char* id : {"t", "bent"}) {
        QTest::mouseClick(ViewInput(), Qt::LeftButton, {}, CenterOf(QStringLiteral("#") + QLatin1String(id)));
        // A pause after each click lets any navigation it started arrive before the real link is
        // clicked.
        QTest::qWait(500);
    }
    QTest::mouseClick(ViewInput(), Qt::LeftButton, {}, CenterOf(QStringLiteral("#ok")));
    EXPECT_TRUE(WaitUntil([&] { return !recorder.opened.isEmpty(); }));
    QTest::qWait(300);
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/ok"))});
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(ChatView, ThemeFilesLinkedFromOutsideTheThemeFolderLoadNothing)
{
    const QString outside = m_folder.filePath(QStringLiteral("outside/"));
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteFile(outside + QStringLiteral("leak.js"), "window.leak = (window.leak || '') + 'x';");
    WriteFile(m_themeFolder + QStringLiteral("own.js"), "window.own = 'loaded';");
    // A linked folder and a linked file inside the theme folder both point outside it; own.js is
    // the control script that really lives inside.
    ASSERT_TRUE(QFile::link(outside, m_themeFolder + QStringLiteral("linked")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("leak.js"), m_themeFolder + QStringLiteral("leak.js")));
    EvaluateInPage(QStringLiteral("for (const name of ['linked/leak.js', 'leak.js', 'own.js']) { "
                                  "const script = document.createElement('script'); script.src = name; "
                                  "document.head.appendChild(script); } 0"));
    // Waiting for own.js shows that scripts do load; the extra pause gives the linked ones the
    // same chance.
    EXPECT_TRUE(WaitUntil([&] { return EvaluateInPage(QStringLiteral("window.own || ''")).toString() == u"loaded"; }));
    QTest::qWait(300);
    EXPECT_EQ(EvaluateInPage(QStringLiteral("typeof window.leak")).toString(), QStringLiteral("undefined"));
}

TEST_F(ChatView, PageScriptsOpenNothingAndReachNoNetworkOrOtherFile)
{
    // Any connection attempt to this local server would show as a pending connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");

    // A known clipboard text, so any copy made by the page would show.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    EXPECT_EQ(EvaluateInPage(QStringLiteral("window.open('%1') === null").arg(address)).toBool(), true);
    EvaluateInPage(
        QStringLiteral("window.getSelection().selectAllChildren(document.body); document.execCommand('copy'); "
                       "navigator.clipboard && navigator.clipboard.writeText('leak').catch(() => {}); 0"));
    // Network fetches, a picture load and a file read through fetch; the file's text would land in
    // window.leak.
    EvaluateInPage(QStringLiteral("fetch('%1').catch(() => {}); new Image().src = '%1p.png'; "
                                  "fetch('file://%2').then(r => r.text()).then(t => window.leak = t, () => {}); 0")
                       .arg(address, m_folder.filePath(QStringLiteral("secret.txt"))));
    // Navigation attempts to the network and to a file; the logo check at the end shows the view
    // stayed on its page.
    EvaluateInPage(QStringLiteral("location.href = '%1'; 0").arg(address));
    EvaluateInPage(
        QStringLiteral("location.href = 'file://%1'; 0").arg(m_folder.filePath(QStringLiteral("secret.txt"))));
    QTest::qWait(1000);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(recorder.opened, QList<QUrl>{});
    EXPECT_EQ(EvaluateInPage(QStringLiteral("typeof window.leak")).toString(), QStringLiteral("undefined"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.getElementById('logo') !== null")).toBool(), true)
        << "the view stayed where it was";
}

TEST_F(ChatView, DroppedFilesAreRefused)
{
    auto* view = m_browser->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    // The view refuses drops outright; the events are sent anyway to show that a dropped file does
    // not replace the page.
    EXPECT_FALSE(view->acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("secret.txt")))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ViewInput(), &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ViewInput(), &drop);
    QTest::qWait(500);
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.getElementById('logo') !== null")).toBool(), true);
}

QStringList MenuItems(const QMenu& menu)
{
    QStringList items;
    for (const QAction* action : menu.actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

TEST_F(ChatView, ContextMenuOffersTheLinkTargetOnlyOverALinkAndCopies)
{
    Evaluate(*m_browser, QStringLiteral("document.body.innerHTML = '<p style=\"font-size: 30px\"><span id=\"t\">plain "
                                        "text</span> <a id=\"l\" href=\"http://127.0.0.1/x\">link</a></p>'; 0"));
    const auto openMenu = [&](const QPoint& point) -> QMenu* {
        QTest::mouseClick(ViewInput(), Qt::RightButton, {}, point);
        QMenu* menu = nullptr;
        // The menu appears only after the view's request reaches the host, so this waits up to
        // 5000 ms for it to become the active popup.
        WaitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000);
        return menu;
    };

    QMenu* overLink = openMenu(CenterOf(QStringLiteral("#l")));
    ASSERT_NE(overLink, nullptr);
    EXPECT_EQ(MenuItems(*overLink),
              (QStringList{QStringLiteral("Kopiuj"), QStringLiteral("-"), QStringLiteral("Kopiuj element docelowy"),
                           QStringLiteral("-"), QStringLiteral("Zaznacz wszystko")}));
    // Over a link, item 2 is the link-target entry.
    overLink->actions()[2]->trigger();
    overLink->close();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1/x"));

    QMenu* elsewhere = openMenu(CenterOf(QStringLiteral("#t")));
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(MenuItems(*elsewhere),
              (QStringList{QStringLiteral("Kopiuj"), QStringLiteral("-"), QStringLiteral("Zaznacz wszystko")}));
    // Without a link, item 2 is the select-all entry.
    elsewhere->actions()[2]->trigger();
    elsewhere->close();
    EXPECT_TRUE(WaitUntil([&] { return m_browser->GetDocument()->SelectionText().contains(QStringLiteral("plain")); }));
    // Copy is run directly and takes the whole selected body text.
    m_menu->OnCommand(CChatViewMenu::ID_COPY);
    EXPECT_EQ(QApplication::clipboard()->text().simplified(), QStringLiteral("plain text link"));
}

} // namespace

#include "ChatViewTest.moc"
