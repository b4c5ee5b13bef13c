/*
 * Tests CWebBrowser as its callers drive it: document writes and inserts applied in order, no page
 * scripts in written documents, the selection and context-menu requests sent to the parent window,
 * substitute faces for some font names, and calls queued before the control exists. The fixture
 * puts the control in a parent window and starts a navigation and a reload. Each test then makes
 * its calls at once, without waiting for those loads.
 */
#include "WebBrowser.h"
#include "WebTestSupport.h"

#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

class WebBrowser : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.Create(QString(), QString(), 0, RECT{0, 0, 400, 300}, nullptr, 0));
        ASSERT_TRUE(m_browser->Create(QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &m_parent, 1043));
        m_parent.ShowWindow(SW_SHOW);
        m_browser->Navigate(QStringLiteral("about:blank"));
        m_browser->Refresh();
    }

    CWnd m_parent;
    CWebBrowser* m_browser = new CWebBrowser;
};

} // namespace

TEST_F(WebBrowser, DocumentCallsRunInOrderAfterTheLoads)
{
    CHtmlDocument* document = m_browser->GetDocument();
    ASSERT_NE(document, nullptr);
    document->Write(QStringLiteral("<html><head><title>a</title></head><body style=\"margin: 0px;\"><body></html>"));
    document->InsertAdjacentHtmlInBody(QStringLiteral("beforeEnd"), QStringLiteral("<p>one</p>"));
    // The quote, backslash, %1 and apostrophe check that the inserted text reaches the page
    // unchanged, with nothing escaped or substituted.
    document->InsertAdjacentHtmlInBody(QStringLiteral("beforeEnd"), QStringLiteral("<p>\"two\" \\ %1 '</p>"));
    document->ScrollTo(0, 0x0FFFFFFF);

    // Evaluated after the queued document calls: the title and margin come from the written
    // document, and both paragraphs appear in the order they were inserted.
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.title")).toString(), QStringLiteral("a"));
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.body.style.margin")).toString(), QStringLiteral("0px"));
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.body.innerHTML")).toString(),
              QStringLiteral("<p>one</p><p>\"two\" \\ %1 '</p>"));
}

TEST_F(WebBrowser, WrittenPagesRunNoScriptsOfTheirOwn)
{
    m_browser->GetDocument()->Write(
        QStringLiteral("<html><head><title>a</title></head><body><script>document.title = 'ran';</script></body>"
                       "</html>"));
    // The title is still "a" because the inline script never ran while the page's scripts are off.
    EXPECT_EQ(Evaluate(*m_browser, QStringLiteral("document.title")).toString(), QStringLiteral("a"));
}

TEST_F(WebBrowser, SelectionTextAndContextMenuRequestToTheWindowChain)
{
    m_browser->GetDocument()->Write(QStringLiteral("<html><body>zaznaczony tekst</body></html>"));
    // The trailing 0 gives the script a plain number as its value.
    Evaluate(*m_browser, QStringLiteral("window.getSelection().selectAllChildren(document.body); 0"));
    // Polled, because the selection may reach SelectionText only after some delay.
    EXPECT_TRUE(
        WaitUntil([&] { return m_browser->GetDocument()->SelectionText() == QStringLiteral("zaznaczony tekst"); }));

    WPARAM askedKind = 0;
    // The parent answers the registered message by recording the kind of request from WPARAM and
    // setting the request's result to S_OK.
    m_parent.OnMessage(RegisterWindowMessage(QString::fromUtf16(kControlSiteMessage)),
                       [&](WPARAM kind, LPARAM request) -> LRESULT {
                           askedKind = kind;
                           reinterpret_cast<ContextMenuRequest*>(request)->result = S_OK;
                           return 1;
                       });
    auto* view = m_browser->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    // Emitting the signal directly runs the handler that CWebEngineView connected for the context
    // menu.
    Q_EMIT view->customContextMenuRequested(QPoint(10, 10));
    EXPECT_EQ(askedKind, kControlSiteContextMenu);
}

TEST_F(WebBrowser, PagesNamingTheWindowsConsoleFacesGetAMonospacedFace)
{
    for (const QString& face : {QStringLiteral("Lucida Console"), QStringLiteral("Courier New")}) {
        m_browser->GetDocument()->Write(
            QStringLiteral("<html><body><span id=\"narrow\" style=\"font-family: %1\">iiiiiiiiii</span><br>"
                           "<span id=\"wide\" style=\"font-family: %1\">MMMMMMMMMM</span></body></html>")
                .arg(face));
        const auto width = [&](const char* id) {
            return Evaluate(*m_browser,
                            QStringLiteral("document.getElementById('%1').getBoundingClientRect().width").arg(id))
                .toDouble();
        };
        // Guards against both widths being 0, which would make the next check pass trivially.
        EXPECT_GT(width("wide"), 0.0) << face.toStdString();
        // Ten 'i' glyphs match ten 'M' glyphs in width only when the face is monospaced.
        EXPECT_EQ(width("narrow"), width("wide")) << face.toStdString();
    }
}

TEST_F(WebBrowser, PagesNamingTheWindowsDialogFacesGetTheSystemsSansFace)
{
    for (const QString& face : {QStringLiteral("Segoe UI"), QStringLiteral("Verdana"), QStringLiteral("Tahoma")}) {
        m_browser->GetDocument()->Write(
            QStringLiteral("<html><body><span id=\"named\" style=\"font-family: '%1'\">Zażółć gęślą jaźń</span><br>"
                           "<span id=\"sans\" style=\"font-family: 'DejaVu Sans'\">Zażółć gęślą jaźń</span><br>"
                           "<span id=\"serif\" style=\"font-family: serif\">Zażółć gęślą jaźń</span></body></html>")
                .arg(face));
        const auto width = [&](const char* id) {
            return Evaluate(*m_browser,
                            QStringLiteral("document.getElementById('%1').getBoundingClientRect().width").arg(id))
                .toDouble();
        };
        // Checks that DejaVu Sans and serif differ in width, so the equality below actually
        // identifies the face.
        ASSERT_NE(width("sans"), width("serif")) << "the probe tells the faces apart";
        EXPECT_EQ(width("named"), width("sans")) << face.toStdString();
    }
}

TEST(WebBrowserQueue, CallsMadeBeforeCreationRunOnceTheControlExists)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create(QString(), QString(), 0, RECT{0, 0, 300, 200}, nullptr, 0));
    auto* browser = new CWebBrowser;
    browser->Navigate(QStringLiteral("about:blank"));
    browser->GetDocument()->Write(QStringLiteral("<html><head><title>early</title></head><body></body></html>"));
    // Navigate and Write each count as one queued call, and the control reports busy while they
    // wait.
    EXPECT_EQ(browser->QueuedCalls(), 2u);
    EXPECT_TRUE(browser->IsBusy());
    ASSERT_TRUE(browser->Create(QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 1043));
    parent.ShowWindow(SW_SHOW);
    // Once Create has run, the queued write takes effect and the title is "early".
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.title")).toString(), QStringLiteral("early"));
}
