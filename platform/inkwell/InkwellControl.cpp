/*
 * Hosts the editor loaded from a shared library inside a widget and relays between the two. The
 * first control made looks up the library's factory, and each control has it build an editor as
 * its child, with callbacks bound to the control. Messages go down through SendScintilla. Keys,
 * menu requests and notices come back up as the control's filter, menu handler and signals, and
 * keys the editor leaves are marked so they pass the control once on their way to its parent.
 */
#include "InkwellControl.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <dlfcn.h>

namespace {

// Named without a folder, the library is found through the program's run path, which leads to its libs/ folder.
CreateInkwellEditorProc LoadEditorLibrary()
{
    // RTLD_NOW resolves every symbol at once, so a missing dependency fails and is logged here
    // rather than at a later call.
    void* library = dlopen(kInkwellLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        qWarning("The editor cannot be loaded: %s", dlerror());
        return nullptr;
    }
    auto create = reinterpret_cast<CreateInkwellEditorProc>(dlsym(library, kCreateInkwellEditorExport));
    if (create == nullptr)
        qWarning("%s has no %s", kInkwellLibrary, kCreateInkwellEditorExport);
    return create;
}

} // namespace

CInkwellControl::CInkwellControl(QWidget* parent) : QWidget(parent)
{
    // A function-local static, so the library is looked up, and any failure logged, at the first
    // construction only.
    static const CreateInkwellEditorProc s_create = LoadEditorLibrary();
    if (s_create == nullptr)
        return;
    m_pEditor = s_create(this, Handlers());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pEditor->Widget());
    // Focus given to the control passes to the editor's widget, so typed keys reach the editor
    // without going through the control's event.
    setFocusProxy(m_pEditor->Widget());
}

CInkwellControl* CInkwellControl::CreateForClass(const QString& className, QWidget* parent)
{
    if (className.compare(QString::fromUtf16(kClassName), Qt::CaseInsensitive) != 0)
        return nullptr;
    return new CInkwellControl(parent);
}

long CInkwellControl::SendScintilla(unsigned int message, unsigned long wParam, long lParam) const
{
    return m_pEditor == nullptr ? 0 : m_pEditor->Send(message, wParam, lParam);
}

long CInkwellControl::SendScintilla(unsigned int message, unsigned long wParam, const char* lParam) const
{
    return SendScintilla(message, wParam, reinterpret_cast<long>(lParam));
}

QWidget* CInkwellControl::viewport() const
{
    return m_pEditor == nullptr ? const_cast<CInkwellControl*>(this) : m_pEditor->Viewport();
}

bool CInkwellControl::event(QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!key || m_pEditor == nullptr)
        return QWidget::event(event);
    if (event == m_pKeyLeftByEditor) {
        // On its way from the editor to the windows above, as if the window were not there.
        m_pKeyLeftByEditor = nullptr;
        event->ignore();
        return false;
    }
    // The editor has it, and when it leaves it so have the windows above; no window may see it twice.
    QCoreApplication::sendEvent(m_pEditor->Widget(), event);
    // Returning true stops the event going on to the parent, which already had its turn inside
    // sendEvent if the editor left the key.
    event->accept();
    return true;
}

InkwellHandlers CInkwellControl::Handlers()
{
    InkwellHandlers handlers;
    handlers.keyPressed = [this](QKeyEvent* event) { return m_keyFilter && m_keyFilter(event); };
    handlers.keyLeft = [this](QKeyEvent* event) { m_pKeyLeftByEditor = event; };
    handlers.contextMenuRequested = [this](const QPoint& globalPosition, bool keyboard) {
        if (!m_contextMenu)
            return false;
        m_contextMenu(globalPosition, keyboard);
        return true;
    };
    handlers.styleNeeded = [this](int position) { Q_EMIT SCN_STYLENEEDED(position); };
    handlers.charAdded = [this](int character) { Q_EMIT SCN_CHARADDED(character); };
    handlers.hotspotClicked = [this](int position, int modifiers) { Q_EMIT SCN_HOTSPOTCLICK(position, modifiers); };
    return handlers;
}
