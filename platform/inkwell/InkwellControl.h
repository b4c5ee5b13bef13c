#pragma once

#include "InkwellEditor.h"

// The Scintilla message numbers are QScintilla's own; its header is read for them only, the editor itself lives in
// libzaqinkwell.so. The header uses the keywords that the program's Qt build leaves out.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintillabase.h>
#undef signals
#undef slots

#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;

// The editor module's window: a Scintilla editor whose messages are sent with SendScintilla. Dialog templates name it
// by its window class; its owner sees each key before the editor and is asked for the context menu instead of
// the editor's own. The editor is QScintilla's, loaded with the first window made (IInkwellEditor); when it cannot be
// loaded (logged once) the window stays empty and every message answers 0. User-interface thread only.
class CInkwellControl : public QWidget
{
    Q_OBJECT

public:
    // The window class dialog templates give the editor.
    static constexpr char16_t kClassName[] = u"A7A0B242-211B-424c-96E0-73D31C1A2436";

    explicit CInkwellControl(QWidget* parent = nullptr);

    // A new editor for a dialog template's control of `className`; null for any other class.
    static CInkwellControl* CreateForClass(const QString& className, QWidget* parent);

    long SendScintilla(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    long SendScintilla(unsigned int message, unsigned long wParam, const char* lParam) const;
    // The part of the window that shows the text.
    QWidget* viewport() const;

    // Called with each key press before the editor; true consumes the key.
    void SetKeyFilter(std::function<bool(QKeyEvent* event)> filter) { m_keyFilter = std::move(filter); }
    // Called for a context menu at a point of the screen, by mouse or (`keyboard`) by key.
    void SetContextMenuHandler(std::function<void(const QPoint& globalPosition, bool keyboard)> handler)
    {
        m_contextMenu = std::move(handler);
    }

Q_SIGNALS:
    // The editor's notices, under Scintilla's names.
    void SCN_STYLENEEDED(int position);
    void SCN_CHARADDED(int character);
    void SCN_HOTSPOTCLICK(int position, int modifiers);

protected:
    // Keys sent to the window itself go to the editor, as those typed do through the focus; the keys the editor leaves
    // go on to the windows above as if the editor were their child.
    bool event(QEvent* event) override;

private:
    InkwellHandlers Handlers();

    IInkwellEditor* m_pEditor = nullptr;  // a child widget
    QEvent* m_pKeyLeftByEditor = nullptr; // the key the editor has just left to its parent
    std::function<bool(QKeyEvent*)> m_keyFilter;
    std::function<void(const QPoint&, bool)> m_contextMenu;
};
