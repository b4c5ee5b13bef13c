/*
 * Drives a real CUILexEdit inside a recording parent window with the Polish dictionary loaded,
 * checking styles, spelling underlines, menus, completion lists, keys and clicked addresses
 * through the editor's own messages and simulated key presses.
 */
#include "SpellChecker.h"
#include "UILexEdit.h"

#include "InkwellControl.h"

#include <QDesktopServices>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Sci = QsciScintillaBase;

// Set as the desktop URL handler, so opened addresses are recorded instead of launched.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void Open(const QUrl& url) { opened.append(url); }
};

class Parent : public CWnd
{
public:
    std::vector<std::pair<UINT, WPARAM>> messages;

protected:
    // Records focus moves and close requests and swallows them, so the parent stays open and the
    // messages can be compared in order.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NEXTDLGCTL || message == WM_CLOSE) {
            messages.emplace_back(message, wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class UILexEdit : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(initSpellChecker(QStringLiteral("pl_PL"), QString()));
        ASSERT_TRUE(m_parent.Create(QString(), QString(), 0, RECT{0, 0, 600, 300}, nullptr, 0));
        ASSERT_TRUE(m_edit->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 300}, &m_parent, 1035));
        m_edit->InitEditor();
        m_parent.ShowWindow(SW_SHOW);
    }

    void TearDown() override { shutdownSpellChecker(); }

    // Sets the text and lets the editor style all of it.
    void Show(const QString& text)
    {
        m_edit->SetText(text);
        // Styles the whole text at once, end -1 meaning the document end, so styles can be read
        // straight after.
        m_edit->Send(Sci::SCI_COLOURISE, 0, -1);
    }

    intptr_t ByteOf(const QString& text, const QString& part) const
    {
        // Editor positions are UTF-8 bytes: in "mój zolw" the word "zolw" is character 4 but byte
        // 5, because ó takes two bytes.
        return text.left(text.indexOf(part)).toUtf8().size();
    }

    // Compares only the low five bits of the style.
    int StyleAt(intptr_t position) const { return static_cast<int>(m_edit->Send(Sci::SCI_GETSTYLEAT, position) & 31); }
    // The spelling underline is read from indicator 1.
    bool Underlined(intptr_t position) const { return m_edit->Send(Sci::SCI_INDICATORVALUEAT, 1, position) != 0; }

    static QStringList Items(const QMenu& menu)
    {
        QStringList items;
        // Separators are skipped so menus compare by item text alone.
        for (const QAction* action : menu.actions())
            if (!action->isSeparator())
                items.append(action->text());
        return items;
    }

    Parent m_parent;
    CUILexEdit* m_edit = new CUILexEdit;
};

TEST_F(UILexEdit, MarkupAndAddressesAreStyled)
{
    const QString text = QStringLiteral("*gruby* ^wyżej^ _podkreślony_ a*b* http://a.pl/żaba a.pl");
    Show(text);
    // Styles 14, 15, 16 and 17 are expected for bold, raised, underlined and address text; markers
    // and unmatched text keep style 0.
    EXPECT_EQ(StyleAt(ByteOf(text, QStringLiteral("gruby"))), 14);
    EXPECT_EQ(StyleAt(0), 0) << "the marker itself";
    EXPECT_EQ(StyleAt(ByteOf(text, QStringLiteral("wyżej"))), 15);
    EXPECT_EQ(StyleAt(ByteOf(text, QStringLiteral("podkreślony")) + 3), 16);
    EXPECT_EQ(StyleAt(ByteOf(text, QStringLiteral("b*"))), 0);
    EXPECT_EQ(StyleAt(ByteOf(text, QStringLiteral("http")) + 5), 17);
    EXPECT_EQ(StyleAt(ByteOf(text, QStringLiteral("żaba"))), 0) << "the address run ends at a Polish letter";
    EXPECT_EQ(StyleAt(ByteOf(text, QStringLiteral(" a.pl")) + 1), 0);
}

TEST_F(UILexEdit, StylesKeepTheirPlacesAfterBytesThatAreNoText)
{
    // Two leading bytes that are no text come before the markup; styles must still land on the
    // positions found in the raw bytes.
    const QByteArray bytes("\xff\xfe *gruby* http://a.pl");
    m_edit->Send(Sci::SCI_CLEARALL);
    // Raw bytes go straight to the editor, not through SetText and QString.
    m_edit->Send(Sci::SCI_ADDTEXT, bytes.size(), reinterpret_cast<intptr_t>(bytes.constData()));
    m_edit->Send(Sci::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(StyleAt(bytes.indexOf("gruby")), 14);
    EXPECT_EQ(StyleAt(bytes.indexOf("*gruby")), 0);
    EXPECT_EQ(StyleAt(bytes.indexOf("http")), 17);
    // The last byte still belongs to the address, so the run reaches the end of the text.
    EXPECT_EQ(StyleAt(bytes.size() - 1), 17);
}

TEST_F(UILexEdit, MisspeltWordsAreUnderlinedOutsideLinks)
{
    const QString text = QStringLiteral("To jest błędnyy tekst 2qwxzt 'kot', źdźbło źdźbłq http://qwxzt.pl dobryQwxzt");
    Show(text);
    const auto underlined = [&](const QString& word) {
        const intptr_t start = ByteOf(text, word);
        // Every byte of the word must carry the underline, so a partly marked word fails.
        const intptr_t end = start + word.toUtf8().size();
        bool all = true;
        for (intptr_t position = start; position < end; ++position)
            all = all && Underlined(position);
        return all;
    };
    const auto clean = [&](const QString& word) { return !Underlined(ByteOf(text, word)); };
    EXPECT_TRUE(underlined(QStringLiteral("błędnyy")));
    EXPECT_TRUE(underlined(QStringLiteral("źdźbłq"))) << "Polish letters are letters of the word";
    EXPECT_TRUE(underlined(QStringLiteral("dobryQwxzt")));
    EXPECT_TRUE(clean(QStringLiteral("jest")));
    EXPECT_TRUE(clean(QStringLiteral("2qwxzt")));
    EXPECT_TRUE(clean(QStringLiteral("'kot'")));
    EXPECT_TRUE(clean(QStringLiteral("źdźbło ")));
    EXPECT_TRUE(clean(QStringLiteral("qwxzt.pl")));
    EXPECT_FALSE(Underlined(ByteOf(text, QStringLiteral(" tekst"))));

    // Two bytes in is just after the two-byte ź, so the caret is inside the word and the whole
    // word still comes back.
    m_edit->Send(Sci::SCI_GOTOPOS, ByteOf(text, QStringLiteral("źdźbło")) + 2);
    EXPECT_EQ(m_edit->GetWordAtCaret(false), QStringLiteral("źdźbło"));
}

TEST_F(UILexEdit, DottedWordListEntriesAreNeverMarked)
{
    m_edit->wordList = {QStringLiteral("qwx.zt")};
    const QString text = QStringLiteral("qwx.zt qwx.qq");
    Show(text);
    // Byte 4 lies after the dot, showing that the entry is passed whole, not only its first part.
    EXPECT_FALSE(Underlined(0));
    EXPECT_FALSE(Underlined(4));
    EXPECT_TRUE(Underlined(ByteOf(text, QStringLiteral("qwx.qq"))));
}

TEST_F(UILexEdit, ContextMenuOffersPolishSuggestionsAndReplacesTheWord)
{
    const QString text = QStringLiteral("mój zolw");
    Show(text);
    // One byte in puts the position inside the word rather than at its start.
    const intptr_t word = ByteOf(text, QStringLiteral("zolw")) + 1;
    QMenu menu;
    m_edit->FillContextMenu(menu, word);
    const QStringList items = Items(menu);
    const qsizetype suggestion = items.indexOf(QStringLiteral("żółw"));
    ASSERT_GE(suggestion, 0) << items.join(u'|').toStdString();
    // The six editing items come last, after any suggestions.
    EXPECT_EQ(items.mid(items.size() - 6),
              (QStringList{QStringLiteral("&Cofnij"), QStringLiteral("&Przywróć"), QStringLiteral("&Wytnij"),
                           QStringLiteral("&Kopiuj"), QStringLiteral("W&klej"), QStringLiteral("Zaznacz &wszystko")}));
    // Suggestion commands are numbered from 1 in item order, so the item index plus one runs that
    // suggestion.
    m_edit->RunMenuCommand(static_cast<UINT>(suggestion + 1), word);
    EXPECT_EQ(m_edit->GetText(), QStringLiteral("mój żółw"));
}

TEST_F(UILexEdit, ControlTabListsSuggestionsThatReplaceTheWholeWord)
{
    const QString text = QStringLiteral("mój zolw idzie");
    Show(text);
    m_edit->Focus();
    // The caret sits mid-word before "lw", yet the chosen suggestion replaces the whole word.
    m_edit->Send(Sci::SCI_GOTOPOS, ByteOf(text, QStringLiteral("lw")));
    QTest::keyClick(m_edit->Editor(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_NE(m_edit->Send(Sci::SCI_AUTOCACTIVE), 0);
    // The entry is chosen by its UTF-8 bytes, the form the editor keeps.
    m_edit->Send(Sci::SCI_AUTOCSELECT, 0, reinterpret_cast<intptr_t>(QByteArray("żółw").constData()));
    QTest::keyClick(m_edit->Editor(), Qt::Key_Return);
    EXPECT_EQ(m_edit->GetText(), QStringLiteral("mój żółw idzie"));

    shutdownSpellChecker();
    QTest::keyClick(m_edit->Editor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(m_edit->Send(Sci::SCI_AUTOCACTIVE), 0) << "no dictionary, no suggestions";
    EXPECT_EQ(m_edit->GetText(), QStringLiteral("mój żółw idzie"));
}

TEST_F(UILexEdit, WithoutDictionaryTheMenuHoldsOnlyTheSixEditingItems)
{
    shutdownSpellChecker();
    Show(QStringLiteral("zolw"));
    QMenu menu;
    m_edit->FillContextMenu(menu, 1);
    EXPECT_EQ(Items(menu),
              (QStringList{QStringLiteral("&Cofnij"), QStringLiteral("&Przywróć"), QStringLiteral("&Wytnij"),
                           QStringLiteral("&Kopiuj"), QStringLiteral("W&klej"), QStringLiteral("Zaznacz &wszystko")}));
    const QList<QAction*> actions = menu.actions();
    const auto enabled = [&](const QString& text) {
        for (const QAction* action : actions)
            if (action->text() == text)
                return action->isEnabled();
        return false;
    };
    // Undo is on because setting the text can be undone; redo has nothing to redo and copy has no
    // selection.
    EXPECT_TRUE(enabled(QStringLiteral("&Cofnij")));
    EXPECT_FALSE(enabled(QStringLiteral("&Przywróć")));
    EXPECT_FALSE(enabled(QStringLiteral("&Kopiuj"))) << "nothing selected";
    // Commands run without the menu being shown; cutting the whole text and then undoing brings it
    // back.
    m_edit->RunMenuCommand(CUILexEdit::ID_SELECT_ALL, 1);
    m_edit->RunMenuCommand(CUILexEdit::ID_CUT, 1);
    EXPECT_EQ(m_edit->GetText(), QString());
    m_edit->RunMenuCommand(CUILexEdit::ID_UNDO, 1);
    EXPECT_EQ(m_edit->GetText(), QStringLiteral("zolw"));
}

TEST_F(UILexEdit, CompletionListShowsMixedCaseEntries)
{
    m_edit->wordList = {QStringLiteral("Alabama"), QStringLiteral("Beta"), QStringLiteral("alarm")};
    m_edit->Focus();
    QTest::keyClicks(m_edit->Editor(), QStringLiteral("ala"));
    ASSERT_NE(m_edit->Send(Sci::SCI_AUTOCACTIVE), 0);
    // Typing "ala" lists "Alabama" and then "alarm"; the current entry is index 1, the one in the
    // typed case.
    EXPECT_EQ(m_edit->Send(Sci::SCI_AUTOCGETCURRENT), 1) << "the entry of the same case comes first";
    // Up moves to "Alabama", and Return replaces the typed "ala" with it in the list's case.
    QTest::keyClick(m_edit->Editor(), Qt::Key_Up);
    QTest::keyClick(m_edit->Editor(), Qt::Key_Return);
    EXPECT_EQ(m_edit->GetText(), QStringLiteral("Alabama"));
}

TEST_F(UILexEdit, CompletionFollowsTheTypingWhateverTheListsCase)
{
    m_edit->wordList = {QStringLiteral("ALAbama"), QStringLiteral("Alarm"), QStringLiteral("alabaster")};
    m_edit->Focus();
    QTest::keyClicks(m_edit->Editor(), QStringLiteral("alab"));
    ASSERT_NE(m_edit->Send(Sci::SCI_AUTOCACTIVE), 0);
    // Typing on while the list is open narrows it to "alabaster", though other entries differ only
    // in case.
    QTest::keyClicks(m_edit->Editor(), QStringLiteral("as"));
    QTest::keyClick(m_edit->Editor(), Qt::Key_Return);
    EXPECT_EQ(m_edit->GetText(), QStringLiteral("alabaster"));
}

TEST_F(UILexEdit, ControlCharactersAreRemovedAtOnce)
{
    Show(QStringLiteral("ab"));
    m_edit->Send(Sci::SCI_ADDTEXT, 1, reinterpret_cast<intptr_t>("\a"));
    // The character-added notice is emitted by hand, as typing would; the bell character is then
    // removed and the newline kept.
    Q_EMIT m_edit->Editor()->SCN_CHARADDED('\a');
    EXPECT_EQ(m_edit->GetText(), QStringLiteral("ab"));
    m_edit->Send(Sci::SCI_ADDTEXT, 1, reinterpret_cast<intptr_t>("\n"));
    Q_EMIT m_edit->Editor()->SCN_CHARADDED('\n');
    EXPECT_EQ(m_edit->GetText(), QStringLiteral("ab\n"));
}

TEST_F(UILexEdit, TabMovesTheParentsFocusAndEscapeClosesIt)
{
    m_edit->Focus();
    QTest::keyClick(m_edit->Editor(), Qt::Key_Tab);
    QTest::keyClick(m_edit->Editor(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(m_edit->Editor(), Qt::Key_Escape);
    // Tab and Shift+Tab post focus moves to the parent (0 next, 1 previous) while Escape sends the
    // close at once, so the close is recorded first when the posted ones are delivered here.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_parent.messages,
              (std::vector<std::pair<UINT, WPARAM>>{{WM_CLOSE, 0}, {WM_NEXTDLGCTL, 0}, {WM_NEXTDLGCTL, 1}}))
        << "the posted moves arrive after the sent close";
    EXPECT_EQ(m_edit->GetText(), QString()) << "Tab inserted nothing";
}

TEST_F(UILexEdit, ClickedWebAddressesOpenOnTheDesktopOthersNowhere)
{
    UrlRecorder recorder;
    // Both schemes go to the recorder, so only the control's own choice decides which address is
    // opened.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("ftp"), &recorder, "Open");
    const QString text = QStringLiteral("x http://127.0.0.1/a?b=1 ftp://127.0.0.1/c");
    Show(text);
    // Both positions fall inside their addresses; only the http one may reach the recorder.
    Q_EMIT m_edit->Editor()->SCN_HOTSPOTCLICK(static_cast<int>(ByteOf(text, QStringLiteral("127")) + 2), 0);
    Q_EMIT m_edit->Editor()->SCN_HOTSPOTCLICK(static_cast<int>(ByteOf(text, QStringLiteral("ftp")) + 8), 0);
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/a?b=1"))});
    // Removed so the recorder, gone after this test, is not called later.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("ftp"));
}

} // namespace

#include "UILexEditTest.moc"
