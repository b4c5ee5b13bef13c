#include "WndPreTranslator.h"

#include "AppPreTranslate.h"
#include "InputMessages.h"
#include "Wnd.h"

#include <QApplication>
#include <QInputEvent>
#include <QWidget>

void CWndPreTranslator::Install()
{
    static CWndPreTranslator* installed = nullptr;
    if (installed == nullptr && qApp != nullptr) {
        installed = new CWndPreTranslator(qApp);
        qApp->installEventFilter(installed);
    }
}

BOOL CWndPreTranslator::Walk(QWidget* target, MSG* msg)
{
    for (QWidget* widget = target; widget != nullptr; widget = widget->parentWidget()) {
        CWnd* window = CWnd::FromHandle(widget);
        if (window != nullptr && window->m_hWnd != nullptr && window->PreTranslateMessage(msg))
            return TRUE;
        if (widget->isWindow())
            break;
    }
    return FALSE;
}

bool CWndPreTranslator::eventFilter(QObject* object, QEvent* event)
{
    if (!event->spontaneous() || !IsInputEvent(event->type()) || !IsWidget(object))
        return false;
    const auto* input = static_cast<QInputEvent*>(event);
    const int key = IsKeyEvent(event->type()) ? static_cast<QKeyEvent*>(event)->key() : 0;
    if (input == m_pLast && input->type() == m_lastType && input->timestamp() == m_lastTime && key == m_lastKey)
        return false;
    m_pLast = input;
    m_lastType = input->type();
    m_lastTime = input->timestamp();
    m_lastKey = key;
    RememberMessageModifiers(*input);
    // Input on a window's control, or on a part of it, is input on the window.
    auto* receiver = static_cast<QWidget*>(object);
    CWnd* owner = CWnd::ControlOwner(receiver);
    QWidget* target = owner != nullptr ? owner : receiver;
    CWnd* window = CWnd::FromHandle(target);
    MSG msg;
    if (!TranslateInput(target, receiver, event, window == nullptr || window->m_bClassDoubleClicks, &msg))
        return false;
    const MSG translated = msg;
    if (AppPreTranslate(&msg) || Walk(target, &msg))
        return true;
    if (window == nullptr || window->m_hWnd == nullptr || SameMessage(msg, translated))
        return false;
    // A pre-translation changed the message: the window receives the changed one instead of the event.
    if (IsMouseMessage(msg.message))
        RememberMessagePoint(msg.pt);
    window->Dispatch(msg.message, msg.wParam, msg.lParam, nullptr);
    return true;
}

// Every object of the application passes here, the web engine's among them, and some of those come from code built
// without type information (the view's scene item, RenderWidgetHostViewQtDelegateItem), which the sanitizer's dynamic
// type check takes for no object at all. This one look at an object of any kind therefore goes unchecked; it asks the
// meta-object, since the inline QObject::isWidgetType would be checked on its own. Widgets all carry their type.
__attribute__((no_sanitize("vptr"))) bool CWndPreTranslator::IsWidget(const QObject* object)
{
    return object->metaObject()->inherits(&QWidget::staticMetaObject);
}

bool CWndPreTranslator::IsKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

bool CWndPreTranslator::SameMessage(const MSG& a, const MSG& b)
{
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}
