#include "InkwellControl.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

CInkwellControl::CInkwellControl(QWidget* parent) : QsciScintillaBase(parent) {}

CInkwellControl* CInkwellControl::CreateForClass(const QString& className, QWidget* parent)
{
    if (className.compare(QString::fromUtf16(kClassName), Qt::CaseInsensitive) != 0)
        return nullptr;
    return new CInkwellControl(parent);
}

// Keys are offered before the widget's own handling, which would take Tab for the focus chain.
bool CInkwellControl::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_keyFilter && m_keyFilter(static_cast<QKeyEvent*>(event)))
        return true;
    return QsciScintillaBase::event(event);
}

void CInkwellControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_contextMenu) {
        QsciScintillaBase::contextMenuEvent(event);
        return;
    }
    m_contextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    event->accept();
}
