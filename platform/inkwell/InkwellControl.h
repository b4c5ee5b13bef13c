#pragma once

// QScintilla's header uses the keywords that the program's Qt build leaves out.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintillabase.h>
#undef signals
#undef slots

#include <QString>

#include <functional>

class QKeyEvent;

// The editor module's window: a Scintilla editor whose messages are sent with SendScintilla. Dialog templates name it
// by its window class; its owner sees each key before the editor and is asked for the context menu instead of
// the editor's own. User-interface thread only.
class CInkwellControl : public QsciScintillaBase
{
public:
    // The window class dialog templates give the editor.
    static constexpr char16_t kClassName[] = u"A7A0B242-211B-424c-96E0-73D31C1A2436";

    explicit CInkwellControl(QWidget* parent = nullptr);

    // A new editor for a dialog template's control of `className`; null for any other class.
    static CInkwellControl* CreateForClass(const QString& className, QWidget* parent);

    // Called with each key press before the editor; true consumes the key.
    void SetKeyFilter(std::function<bool(QKeyEvent* event)> filter) { m_keyFilter = std::move(filter); }
    // Called for a context menu at a point of the screen, by mouse or (`keyboard`) by key.
    void SetContextMenuHandler(std::function<void(const QPoint& globalPosition, bool keyboard)> handler)
    {
        m_contextMenu = std::move(handler);
    }

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::function<bool(QKeyEvent*)> m_keyFilter;
    std::function<void(const QPoint&, bool)> m_contextMenu;
};
