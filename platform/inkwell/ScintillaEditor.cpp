/*
 * QScintilla's editor widget serves as the library's IInkwellEditor and reports to the callbacks
 * it was built with; the control loads it through the exported factory at the end of this file.
 */
#include "ScintillaEditor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

CScintillaEditor::CScintillaEditor(QWidget* parent, InkwellHandlers handlers)
    : QsciScintillaBase(parent), m_handlers(std::move(handlers))
{
    // Every handler is called without a check, so whoever creates the editor must fill in all six.
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this,
            [this](int position) { m_handlers.styleNeeded(position); });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int character) { m_handlers.charAdded(character); });
    connect(this, &QsciScintillaBase::SCN_HOTSPOTCLICK, this,
            [this](int position, int modifiers) { m_handlers.hotspotClicked(position, modifiers); });
}

long CScintillaEditor::Send(unsigned int message, unsigned long wParam, long lParam)
{
    return SendScintilla(message, wParam, lParam);
}

// Keys are offered before the widget's own handling, which would take Tab for the focus chain.
bool CScintillaEditor::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_handlers.keyPressed(static_cast<QKeyEvent*>(event)))
        return true;
    const bool handled = QsciScintillaBase::event(event);
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // A key counts as left when the widget returned false or left it ignored. keyLeft fires before
    // the event goes back, so the control recognises the event as Qt carries it up the parent
    // chain.
    if (key && !(handled && event->isAccepted()))
        m_handlers.keyLeft(static_cast<QKeyEvent*>(event));
    return handled;
}

void CScintillaEditor::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_handlers.contextMenuRequested(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard)) {
        event->accept();
        return;
    }
    QsciScintillaBase::contextMenuEvent(event);
}

// C linkage and default visibility let dlsym find this function by its plain name,
// kCreateInkwellEditorExport.
extern "C" __attribute__((visibility("default"))) IInkwellEditor* zaqCreateInkwellEditor(QWidget* parent,
                                                                                         InkwellHandlers handlers)
{
    return new CScintillaEditor(parent, std::move(handlers));
}
