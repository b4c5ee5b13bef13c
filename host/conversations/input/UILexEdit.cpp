/*
 * Turns a child window into the chat input by hosting an editor control. The window creates the
 * editor when subclassed and forwards sizes and messages to it. It also answers the editor's key,
 * context-menu, style, typed-character and hotspot callbacks. Styling is left to this class: each
 * style request restyles whole lines with the markup and link spans from LexText. When a spell
 * checker is loaded, the same request also marks misspelt words in the visible lines with a
 * squiggle. wordList serves both as spelling exceptions and as the source of completion lists, and
 * clicked links open only for http, https and mailto.
 */
#include "UILexEdit.h"

#include "LexText.h"
#include "SpellChecker.h"

#include "InkwellControl.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QUrl>

namespace {

using Sci = QsciScintillaBase;

constexpr int kStyleMask = 31;
constexpr int kSpellingIndicator = 1;
constexpr int kIndicatorRed = 255; // a COLORREF: 0x0000FF is red
constexpr int kModEventMask = 99;
constexpr int kCompletionLength = 3;
constexpr char kWordChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'_";
constexpr char kFillUps[] = "\t([";
constexpr int kRaisedSizeStep = 2;

// Packs a colour as 0x00BBGGRR for the editor, so pure red (255, 0, 0) gives 255.
long Colour(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QByteArray WhitespaceChars()
{
    QByteArray chars;
    for (char c = 1; c < ' '; ++c)
        if (c != '\r' && c != '\n')
            chars.append(c);
    chars.append(' ');
    return chars;
}

intptr_t Pointer(const char* text)
{
    return reinterpret_cast<intptr_t>(text);
}

bool OpensOutside(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// The scheme and host of an address: everything up to the first "/" after "//".
QString SchemeAndHost(const QString& address)
{
    const qsizetype slashes = address.indexOf(QStringLiteral("//"));
    if (slashes < 0)
        return address;
    const qsizetype path = address.indexOf(u'/', slashes + 2);
    return path < 0 ? address : address.left(path);
}

} // namespace

CUILexEdit::CUILexEdit() = default;

CUILexEdit::~CUILexEdit() = default;

BOOL CUILexEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(QString(), QString(), style | WS_CHILD, rect, parent, id);
}

void CUILexEdit::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    // The editor exists only from here on; until then Send drops every message and returns 0.
    m_pEditor = new CInkwellControl(this);
    m_pEditor->setGeometry(rect());
    m_pEditor->show();
    setFocusProxy(m_pEditor);
    m_pEditor->SetKeyFilter([this](QKeyEvent* event) { return OnEditorKey(event); });
    m_pEditor->SetContextMenuHandler(
        [this](const QPoint& position, bool keyboard) { OnContextMenu(position, keyboard); });
    QObject::connect(m_pEditor, &CInkwellControl::SCN_STYLENEEDED, this,
                     [this](int position) { OnStyleNeeded(position); });
    QObject::connect(m_pEditor, &CInkwellControl::SCN_CHARADDED, this,
                     [this](int character) { OnCharAdded(character); });
    QObject::connect(m_pEditor, &CInkwellControl::SCN_HOTSPOTCLICK, this,
                     [this](int position, int) { OnHotspotClick(position); });
}

void CUILexEdit::OnSize(UINT, int cx, int cy)
{
    if (m_pEditor != nullptr)
        m_pEditor->setGeometry(0, 0, cx, cy);
}

intptr_t CUILexEdit::Send(UINT message, uintptr_t wParam, intptr_t lParam) const
{
    if (m_pEditor == nullptr)
        return 0;
    return m_pEditor->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

void CUILexEdit::InitEditor()
{
    const QPalette palette = QApplication::palette();
    Send(Sci::SCI_SETMARGINWIDTHN, 1, 0);
    Send(Sci::SCI_SETVSCROLLBAR, 1);
    Send(Sci::SCI_SETUSETABS, 0);
    Send(Sci::SCI_SETWRAPVISUALFLAGS, 1);
    Send(Sci::SCI_AUTOCSETIGNORECASE, 1);
    // The container lexer leaves styling to this class: the editor asks through SCN_STYLENEEDED,
    // which OnStyleNeeded answers.
    Send(Sci::SCI_SETLEXER, Sci::SCLEX_CONTAINER);
    // With the UTF-8 code page every position below is a byte offset, matching LexText's spans.
    Send(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    // Typing Tab, "(" or "[" while a list shows accepts the selected entry.
    Send(Sci::SCI_AUTOCSETFILLUPS, 0, Pointer(kFillUps));
    Send(Sci::SCI_AUTOCSETMAXWIDTH, 0);
    // Lists come in the word list's order, which is not the editor's case-blind order; it searches them itself.
    Send(Sci::SCI_AUTOCSETORDER, Sci::SC_ORDER_CUSTOM);
    Send(Sci::SCI_STYLESETFORE, Sci::STYLE_DEFAULT, Colour(palette.color(QPalette::WindowText)));
    Send(Sci::SCI_STYLESETBACK, Sci::STYLE_DEFAULT, Colour(palette.color(QPalette::Base)));
    // Copies the default style to all styles, so the markup and link styles set below start from
    // the palette colours.
    Send(Sci::SCI_STYLECLEARALL);
    Send(Sci::SCI_SETSELFORE, 1, Colour(palette.color(QPalette::HighlightedText)));
    Send(Sci::SCI_SETSELBACK, 1, Colour(palette.color(QPalette::Highlight)));
    Send(Sci::SCI_SETCARETFORE, Colour(palette.color(QPalette::WindowText)));
    Send(Sci::SCI_SETMODEVENTMASK, kModEventMask);
    Send(Sci::SCI_INDICSETSTYLE, kSpellingIndicator, Sci::INDIC_SQUIGGLE);
    Send(Sci::SCI_INDICSETFORE, kSpellingIndicator, kIndicatorRed);
    Send(Sci::SCI_SETWORDCHARS, 0, Pointer(kWordChars));
    Send(Sci::SCI_SETWHITESPACECHARS, 0, Pointer(WhitespaceChars().constData()));
    Send(Sci::SCI_SETEDGEMODE, 0);
    Send(Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_WORD);
    // Home and End, with Shift to extend, move within the wrapped display line instead of the
    // whole document line.
    Send(Sci::SCI_ASSIGNCMDKEY, Sci::SCK_END, Sci::SCI_LINEENDWRAP);
    Send(Sci::SCI_ASSIGNCMDKEY, Sci::SCK_END | (Sci::SCMOD_SHIFT << 16), Sci::SCI_LINEENDWRAPEXTEND);
    Send(Sci::SCI_ASSIGNCMDKEY, Sci::SCK_HOME, Sci::SCI_HOMEWRAP);
    Send(Sci::SCI_ASSIGNCMDKEY, Sci::SCK_HOME | (Sci::SCMOD_SHIFT << 16), Sci::SCI_HOMEWRAPEXTEND);

    // What the editor module draws for the markup and address styles.
    const int size = static_cast<int>(Send(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT));
    Send(Sci::SCI_STYLESETBOLD, kStyleBold, 1);
    // Raised text is two points smaller but at least 1, so a default size of 10 gives 8.
    Send(Sci::SCI_STYLESETSIZE, kStyleRaised, std::max(1, size - kRaisedSizeStep));
    Send(Sci::SCI_STYLESETUNDERLINE, kStyleUnderline, 1);
    Send(Sci::SCI_STYLESETFORE, kStyleLink, Colour(palette.color(QPalette::Link)));
    Send(Sci::SCI_STYLESETUNDERLINE, kStyleLink, 1);
    Send(Sci::SCI_STYLESETHOTSPOT, kStyleLink, 1);
}

QByteArray CUILexEdit::ByteRange(intptr_t start, intptr_t end) const
{
    if (end <= start)
        return {};
    // The pointer is into the editor's own buffer and is copied at once, before a later edit can
    // move it.
    const auto* text = reinterpret_cast<const char*>(Send(Sci::SCI_GETRANGEPOINTER, start, end - start));
    return text != nullptr ? QByteArray(text, end - start) : QByteArray();
}

QString CUILexEdit::TextRange(intptr_t start, intptr_t end) const
{
    return QString::fromUtf8(ByteRange(start, end));
}

QString CUILexEdit::GetText() const
{
    return TextRange(0, Send(Sci::SCI_GETTEXTLENGTH));
}

void CUILexEdit::SetText(const QString& text)
{
    Send(Sci::SCI_SETTEXT, 0, Pointer(text.toUtf8().constData()));
    Send(Sci::SCI_DOCUMENTEND);
    // Leaves the caret after the last character; the line break inserted here is deleted again, so
    // the text is unchanged.
    Send(Sci::SCI_NEWLINE);
    Send(Sci::SCI_DELETEBACK);
}

QString CUILexEdit::GetWordAtCaret(bool select)
{
    const intptr_t caret = Send(Sci::SCI_GETCURRENTPOS);
    const intptr_t start = Send(Sci::SCI_WORDSTARTPOSITION, caret, 1);
    // Empty when the caret does not follow a word character; otherwise the word runs from its
    // start to its end, which may lie after the caret.
    if (start < 0 || start == caret)
        return {};
    const intptr_t end = Send(Sci::SCI_WORDENDPOSITION, start, 1);
    if (select)
        Send(Sci::SCI_SETSEL, start, end);
    return TextRange(start, end);
}

void CUILexEdit::Focus()
{
    Send(Sci::SCI_SETFOCUS, 0);
    if (m_pEditor != nullptr)
        m_pEditor->setFocus(Qt::OtherFocusReason);
}

void CUILexEdit::OnStyleNeeded(intptr_t end)
{
    const intptr_t endStyled = Send(Sci::SCI_GETENDSTYLED);
    // Restyling begins at the start of the line holding the first unstyled byte, since markup
    // pairs are found per line.
    const intptr_t start = Send(Sci::SCI_POSITIONFROMLINE, Send(Sci::SCI_LINEFROMPOSITION, endStyled));
    StyleMarkupAndLinks(start, end);
    if (SpellChecker() != nullptr)
        MarkSpelling();
}

void CUILexEdit::StyleMarkupAndLinks(intptr_t start, intptr_t end)
{
    // With nothing to style, only the styled end moves to `end`, so the editor stops asking for
    // this range.
    if (end <= start) {
        Send(Sci::SCI_STARTSTYLING, end);
        return;
    }
    // The document's own bytes, whatever they hold: one style byte each.
    const QByteArray text = ByteRange(start, end);
    QByteArray styles(text.size(), '\0');
    // Line spans are shifted by `offset` into `text`; later calls overwrite earlier ones, so links
    // win over underline, underline over raised, and raised over bold.
    const auto apply = [&](const std::vector<LexSpan>& spans, int offset, int style) {
        for (const LexSpan& span : spans)
            std::fill_n(styles.begin() + offset + span.start, span.length, static_cast<char>(style));
    };
    int lineStart = 0;
    // The `<=` test also covers a last line without '\n'; text ending in '\n' adds a final empty
    // line that finds nothing.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        QByteArray line = text.mid(lineStart, lineEnd - lineStart);
        // Dropping a trailing CR lets a marker before a CRLF count as the line's last character.
        if (line.endsWith('\r'))
            line.chop(1);
        apply(FindMarkup(line, '*'), lineStart, kStyleBold);
        apply(FindMarkup(line, '^'), lineStart, kStyleRaised);
        apply(FindMarkup(line, '_'), lineStart, kStyleUnderline);
        lineStart = static_cast<int>(lineEnd) + 1;
    }
    apply(FindLinks(text), 0, kStyleLink);
    Send(Sci::SCI_STARTSTYLING, start);
    Send(Sci::SCI_SETSTYLINGEX, styles.size(), Pointer(styles.constData()));
}

void CUILexEdit::MarkSpelling()
{
    const CSpellChecker& checker = *SpellChecker();
    // Only the lines on screen are checked, and their old marks are cleared first.
    const intptr_t firstLine = Send(Sci::SCI_DOCLINEFROMVISIBLE, Send(Sci::SCI_GETFIRSTVISIBLELINE));
    const intptr_t lastLine = firstLine + Send(Sci::SCI_LINESONSCREEN);
    const intptr_t start = Send(Sci::SCI_POSITIONFROMLINE, firstLine);
    const intptr_t length = Send(Sci::SCI_GETTEXTLENGTH);
    // When the last line on screen lies past the document's end, the range runs to the end of the
    // text.
    const intptr_t end = lastLine >= Send(Sci::SCI_GETLINECOUNT) ? length : Send(Sci::SCI_GETLINEENDPOSITION, lastLine);
    Send(Sci::SCI_SETINDICATORCURRENT, kSpellingIndicator);
    Send(Sci::SCI_INDICATORCLEARRANGE, start, end - start);
    intptr_t position = start;
    while (position < end) {
        const intptr_t wordEnd = Send(Sci::SCI_WORDENDPOSITION, position, 1);
        // A position not on a word character gives a word end equal to itself, and the loop steps
        // one character on.
        if (wordEnd <= position) {
            position = Send(Sci::SCI_POSITIONAFTER, position);
            continue;
        }
        // Two words joined by a full stop are skipped together when the joined text is in the word
        // list: with "a.b" listed, neither "a" nor "b" is checked.
        if (Send(Sci::SCI_GETCHARAT, wordEnd) == '.') {
            const intptr_t nextEnd = Send(Sci::SCI_WORDENDPOSITION, wordEnd + 1, 1);
            if (nextEnd > wordEnd + 1 && wordList.count(TextRange(position, nextEnd)) != 0) {
                position = nextEnd;
                continue;
            }
        }
        const bool inLink = (Send(Sci::SCI_GETSTYLEAT, position) & kStyleMask) == kStyleLink;
        if (!inLink && IsMisspelt(TextRange(position, wordEnd), checker, wordList))
            Send(Sci::SCI_INDICATORFILLRANGE, position, wordEnd - position);
        position = wordEnd;
    }
}

void CUILexEdit::OnCharAdded(int character)
{
    // Any other control character is deleted as soon as it is typed.
    if (character >= ' ' || character == '\r' || character == '\n') {
        ShowCompletion(kCompletionLength);
        return;
    }
    Send(Sci::SCI_DELETEBACK);
}

void CUILexEdit::ShowList(const QStringList& entries, int typedLength)
{
    if (entries.isEmpty())
        return;
    Send(Sci::SCI_AUTOCSETSEPARATOR, listSeparator.unicode());
    // typedLength is counted in bytes, the editor's unit, so for completions it is the UTF-8
    // length of the word typed so far.
    Send(Sci::SCI_AUTOCSHOW, typedLength, Pointer(entries.join(listSeparator).toUtf8().constData()));
}

void CUILexEdit::ShowCompletion(int minLength)
{
    // A list never replaces one already open, and none opens without a word list.
    if (wordList.empty() || Send(Sci::SCI_AUTOCACTIVE) != 0)
        return;
    const QString word = GetWordAtCaret(false);
    const intptr_t caret = Send(Sci::SCI_GETCURRENTPOS);
    // Completion is offered only with the caret at the word's end, not inside it.
    if (word.size() < minLength || Send(Sci::SCI_WORDENDPOSITION, caret, 1) != caret)
        return;
    // A chosen completion keeps any text after the caret, while a suggestion replaces the whole
    // word.
    Send(Sci::SCI_AUTOCSETDROPRESTOFWORD, 0);
    ShowList(FindCompletions(wordList, word), static_cast<int>(word.toUtf8().size()));
}

void CUILexEdit::ShowSuggestions()
{
    if (SpellChecker() == nullptr)
        return;
    const QString word = GetWordAtCaret(true);
    // Puts the caret at the word's start and clears the selection, so the suggestion list works
    // from there.
    Send(Sci::SCI_GOTOPOS, Send(Sci::SCI_GETSELECTIONSTART));
    if (word.isEmpty())
        return;
    Send(Sci::SCI_AUTOCSETDROPRESTOFWORD, 1);
    ShowList(SpellChecker()->Suggest(word), 0);
}

bool CUILexEdit::OnEditorKey(QKeyEvent* event)
{
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool listShowing = Send(Sci::SCI_AUTOCACTIVE) != 0;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Ctrl+Tab shows suggestions; plain Tab is left to the editor while a list shows and
        // otherwise moves focus in the parent dialog.
        if (control) {
            ShowSuggestions();
            return true;
        }
        if (listShowing)
            return false;
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_NEXTDLGCTL,
                                (event->modifiers() & Qt::ShiftModifier) != 0 || event->key() == Qt::Key_Backtab ? 1
                                                                                                                 : 0);
        return true;
    case Qt::Key_Space:
        // Ctrl+Space offers completions after a single character instead of three.
        if (!control)
            return false;
        ShowCompletion(1);
        return true;
    case Qt::Key_Escape:
        // The parent closes only when no list or call tip is open, and the key still goes on to
        // the editor.
        if (!listShowing && Send(Sci::SCI_CALLTIPACTIVE) == 0)
            if (CWnd* parent = GetParent())
                parent->SendMessage(WM_CLOSE);
        return false;
    default:
        return false;
    }
}

QString CUILexEdit::WordAt(intptr_t position)
{
    const intptr_t anchor = Send(Sci::SCI_GETANCHOR);
    const intptr_t caret = Send(Sci::SCI_GETCURRENTPOS);
    // The selection is saved and restored around the lookup; a position of 0 leaves the caret
    // where it is.
    if (position > 0)
        Send(Sci::SCI_SETEMPTYSELECTION, position);
    const QString word = GetWordAtCaret(false);
    Send(Sci::SCI_SETSEL, anchor, caret);
    return word;
}

void CUILexEdit::FillContextMenu(QMenu& menu, intptr_t position)
{
    const auto add = [&menu](const QString& text, UINT id, bool enabled) {
        QAction* action = menu.addAction(text);
        action->setData(id);
        action->setEnabled(enabled);
    };
    m_menuSuggestions.clear();
    const QString word = WordAt(position < 0 ? Send(Sci::SCI_GETCURRENTPOS) : position);
    if (SpellChecker() != nullptr && !word.isEmpty())
        m_menuSuggestions = SpellChecker()->Suggest(word);
    // Suggestions take ids 1 to n in the checker's order, which RunMenuCommand maps back to
    // m_menuSuggestions.
    for (int i = 0; i < m_menuSuggestions.size(); ++i)
        add(m_menuSuggestions[i], static_cast<UINT>(i + 1), true);
    if (!m_menuSuggestions.isEmpty())
        menu.addSeparator();

    const bool selection = Send(Sci::SCI_GETSELECTIONEMPTY) == 0;
    add(QStringLiteral("&Cofnij"), ID_UNDO, Send(Sci::SCI_CANUNDO) != 0);
    add(QStringLiteral("&Przywróć"), ID_REDO, Send(Sci::SCI_CANREDO) != 0);
    menu.addSeparator();
    add(QStringLiteral("&Wytnij"), ID_CUT, selection);
    add(QStringLiteral("&Kopiuj"), ID_COPY, selection);
    add(QStringLiteral("W&klej"), ID_PASTE, Send(Sci::SCI_CANPASTE) != 0);
    menu.addSeparator();
    add(QStringLiteral("Zaznacz &wszystko"), ID_SELECT_ALL, true);

    // Extensions number their items from n + 1 and advance nextId, and a separator follows only
    // when they added any.
    m_firstExtensionId = static_cast<UINT>(m_menuSuggestions.size() + 1);
    UINT nextId = m_firstExtensionId;
    for (CUILexEditContextMenuInterface* extension : menuExtensions)
        extension->AddMenuItems(&menu, nextId);
    if (nextId != m_firstExtensionId)
        menu.addSeparator();
}

void CUILexEdit::RunMenuCommand(UINT id, intptr_t position)
{
    switch (id) {
    case ID_UNDO:
    case ID_REDO:
    case ID_CUT:
    case ID_COPY:
    case ID_PASTE:
        // These ids are sent as editor messages themselves, so each must equal the matching
        // message.
        Send(id);
        return;
    case ID_SELECT_ALL:
        Send(Sci::SCI_SELECTALL);
        return;
    case ID_JOIN_LINES:
        // Joins the selected lines and, when an edge column is set, splits them again at that many
        // space widths in pixels.
        Send(Sci::SCI_TARGETFROMSELECTION);
        Send(Sci::SCI_LINESJOIN);
        if (const intptr_t edge = Send(Sci::SCI_GETEDGECOLUMN); edge != 0)
            Send(Sci::SCI_LINESSPLIT, edge * Send(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, Pointer(" ")));
        return;
    default:
        break;
    }
    // Moves the caret to the clicked word, selects the word and replaces it with the chosen
    // suggestion.
    if (id >= 1 && id <= static_cast<UINT>(m_menuSuggestions.size())) {
        Send(Sci::SCI_SETEMPTYSELECTION, position < 0 ? Send(Sci::SCI_GETCURRENTPOS) : position);
        GetWordAtCaret(true);
        Send(Sci::SCI_REPLACESEL, 0, Pointer(m_menuSuggestions[id - 1].toUtf8().constData()));
        return;
    }
    for (CUILexEditContextMenuInterface* extension : menuExtensions)
        if (extension->OnMenuCommand(id, this))
            return;
}

void CUILexEdit::OnContextMenu(const QPoint& globalPosition, bool keyboard)
{
    const intptr_t anchor = Send(Sci::SCI_GETANCHOR);
    const intptr_t caret = Send(Sci::SCI_GETCURRENTPOS);
    QPoint at = globalPosition;
    intptr_t position = -1;
    if (keyboard) {
        // A menu opened from the keyboard appears at the editor's centre, and its position stays
        // -1 so it acts on the caret's word.
        at = m_pEditor->mapToGlobal(m_pEditor->rect().center());
    } else {
        const QPoint local = m_pEditor->viewport()->mapFromGlobal(globalPosition);
        position = Send(Sci::SCI_POSITIONFROMPOINT, local.x(), local.y());
    }
    QMenu menu(this);
    FillContextMenu(menu, position);
    const QAction* chosen = menu.exec(at);
    const UINT id = chosen != nullptr ? chosen->data().toUInt() : 0;
    if (id != 0)
        RunMenuCommand(id, position);
    // The earlier selection is restored after every choice except Select All, including when the
    // menu was dismissed.
    if (id != ID_SELECT_ALL)
        Send(Sci::SCI_SETSEL, anchor, caret);
}

QString CUILexEdit::LinkAddress(intptr_t position) const
{
    // Widens to the run of positions sharing this position's style, one position at a time in each
    // direction.
    const int style = static_cast<int>(Send(Sci::SCI_GETSTYLEAT, position) & kStyleMask);
    const intptr_t length = Send(Sci::SCI_GETTEXTLENGTH);
    intptr_t start = position;
    while (start > 0 && (Send(Sci::SCI_GETSTYLEAT, start - 1) & kStyleMask) == style)
        --start;
    intptr_t end = position;
    while (end < length && (Send(Sci::SCI_GETSTYLEAT, end) & kStyleMask) == style)
        ++end;
    const QString run = TextRange(start, end);
    if (style == kStyleLink)
        return run;
    // Other runs fill %BUGID% in linkTemplate; "^/" makes the result relative to linkBase, and a
    // single "/" relative to linkBase's scheme and host.
    QString address = QString(linkTemplate).replace(QStringLiteral("%BUGID%"), run);
    if (address.startsWith(QStringLiteral("^/")))
        address = linkBase + address.mid(1);
    else if (address.startsWith(u'/'))
        address = SchemeAndHost(linkBase) + address;
    return address;
}

void CUILexEdit::OnHotspotClick(intptr_t position)
{
    const QUrl url(LinkAddress(position));
    // Only http, https and mailto addresses go to the desktop's handler.
    if (!url.isEmpty() && OpensOutside(url))
        QDesktopServices::openUrl(url);
}
