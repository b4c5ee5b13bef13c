#pragma once

#include "UILexEditContextMenuInterface.h"

#include "Wnd.h"

#include <QString>

#include <set>
#include <vector>

class CInkwellControl;
class QKeyEvent;
class QMenu;

// The chat input control: a window holding the editor module's editor, which styles simple markup ("*bold*",
// "^raised^", "_underlined_") and web addresses as the user types, underlines misspelt words through the spell
// checker, offers completions from `wordList` and spelling suggestions, shows its own context menu and opens a
// clicked address with the desktop. Escape closes the parent, Tab moves the parent's focus. User-interface thread only.
class CUILexEdit : public CWnd
{
public:
    // Commands of the context menu (the editor's own message numbers).
    static constexpr UINT ID_REDO = 2011;
    static constexpr UINT ID_SELECT_ALL = 2013;
    static constexpr UINT ID_UNDO = 2176;
    static constexpr UINT ID_CUT = 2177;
    static constexpr UINT ID_COPY = 2178;
    static constexpr UINT ID_PASTE = 2179;
    static constexpr UINT ID_JOIN_LINES = 2289;

    CUILexEdit();
    ~CUILexEdit() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Once, after the window exists.
    void InitEditor();

    // An editor message; the editor's answer.
    intptr_t Send(UINT message, uintptr_t wParam = 0, intptr_t lParam = 0) const;
    QString GetText() const;
    // Replaces the text; the caret ends at its end, scrolled into view.
    void SetText(const QString& text);
    // The word around the caret, made the selection when `select` is set.
    QString GetWordAtCaret(bool select);
    void Focus();

    // The completion list of the word at the caret, when it has at least `minLength` characters.
    void ShowCompletion(int minLength);
    // Spelling suggestions for the word at the caret.
    void ShowSuggestions();
    // The context menu for the editor position `position` (the caret for -1), as it would be shown.
    void FillContextMenu(QMenu& menu, intptr_t position);
    // Runs a command of the context menu made for `position`.
    void RunMenuCommand(UINT id, intptr_t position);

    CInkwellControl* Editor() const { return m_pEditor; }

    // Style-needed, character-added and hot-spot-click notices of the editor.
    void OnStyleNeeded(intptr_t end);
    void OnCharAdded(int character);
    void OnHotspotClick(intptr_t position);

    std::set<QString> wordList;
    QChar listSeparator = QChar(0x1E);
    QString linkTemplate;
    QString linkBase;
    std::vector<CUILexEditContextMenuInterface*> menuExtensions;

protected:
    void PreSubclassWindow() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    bool OnEditorKey(QKeyEvent* event);
    void OnContextMenu(const QPoint& globalPosition, bool keyboard);
    QString WordAt(intptr_t position);
    QByteArray ByteRange(intptr_t start, intptr_t end) const;
    QString TextRange(intptr_t start, intptr_t end) const;
    void StyleMarkupAndLinks(intptr_t start, intptr_t end);
    void MarkSpelling();
    void ShowList(const QStringList& entries, int typedLength);
    QString LinkAddress(intptr_t position) const;

    CInkwellControl* m_pEditor = nullptr; // a child widget
    QStringList m_menuSuggestions;
    UINT m_firstExtensionId = 0;
};
