#pragma once

#include <functional>

class QKeyEvent;
class QPoint;
class QWidget;

// What the editor tells the control that holds it: a key press before the editor handles it (true when the control
// took it), a key press or release the editor has left (which goes on to its parent, the control, next), a context menu
// asked for at a point of the screen, by mouse or (`keyboard`) by key (false when the control leaves it to the editor's
// own menu), and the editor's style-needed, character-added and hot-spot-click notices.
struct InkwellHandlers
{
    std::function<bool(QKeyEvent* event)> keyPressed;
    std::function<void(QKeyEvent* event)> keyLeft;
    std::function<bool(const QPoint& globalPosition, bool keyboard)> contextMenuRequested;
    std::function<void(int position)> styleNeeded;
    std::function<void(int character)> charAdded;
    std::function<void(int position, int modifiers)> hotspotClicked;
};

// The Scintilla editor of QScintilla as the control drives it. QScintilla (and Qt's printing library it needs) is
// loaded only with the first editor made, from the library libzaqinkwell.so, so the control knows the editor through
// this interface alone. User-interface thread only.
class IInkwellEditor
{
public:
    virtual ~IInkwellEditor() = default;

    // The editor's widget, a child of the parent it was made with, which owns it.
    virtual QWidget* Widget() = 0;
    // The part of the widget that shows the text.
    virtual QWidget* Viewport() = 0;
    // A Scintilla message and the editor's answer.
    virtual long Send(unsigned int message, unsigned long wParam, long lParam) = 0;
};

// The function that the editor's library exports under kCreateInkwellEditorExport.
using CreateInkwellEditorProc = IInkwellEditor* (*)(QWidget* parent, InkwellHandlers handlers);
inline constexpr char kCreateInkwellEditorExport[] = "zaqCreateInkwellEditor";
inline constexpr char kInkwellLibrary[] = "libzaqinkwell.so";
