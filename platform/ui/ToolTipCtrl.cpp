/*
 * Shows a text for each registered area of a widget by filtering that widget's QEvent::ToolTip
 * events. Tools are kept in a list and found again by window and id. Create must come before
 * AddTool, and Activate switches showing on or off for all tools at once. Texts pass through
 * WrappedText, which breaks them at the maximum width.
 */
#include "ToolTipCtrl.h"

#include "Messages.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QStringList>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

CToolTipCtrl::~CToolTipCtrl()
{
    // QPointer is null for windows already destroyed, so only the live ones lose the filter.
    for (const Tool& tool : m_tools)
        if (tool.window != nullptr)
            tool.window->removeEventFilter(this);
}

BOOL CToolTipCtrl::Create(QWidget*, DWORD style)
{
    // The owner is not used, and a second Create fails.
    if (m_bCreated)
        return FALSE;
    m_bCreated = true;
    m_dwStyle = style;
    return TRUE;
}

void CToolTipCtrl::Activate(BOOL activate)
{
    m_bActive = activate != FALSE;
    if (!m_bActive)
        QToolTip::hideText();
}

BOOL CToolTipCtrl::AddTool(QWidget* window, const QString& text, const RECT* rect, UINT id)
{
    if (!m_bCreated || window == nullptr || Find(window, id) != nullptr)
        return FALSE;
    // A repeated window and id pair is refused. A null rect marks the whole client area, which is
    // read anew for each tip, so it follows resizes.
    m_tools.push_back(Tool{window, id, text, rect != nullptr ? CRect(*rect) : CRect(), rect == nullptr});
    window->installEventFilter(this);
    return TRUE;
}

void CToolTipCtrl::DelTool(QWidget* window, UINT id)
{
    for (auto tool = m_tools.begin(); tool != m_tools.end(); ++tool)
        if (tool->window == window && tool->id == id) {
            m_tools.erase(tool);
            return;
        }
}

void CToolTipCtrl::UpdateTipText(const QString& text, QWidget* window, UINT id)
{
    if (Tool* tool = Find(window, id))
        tool->text = text;
}

QString CToolTipCtrl::GetText(QWidget* window, UINT id) const
{
    const Tool* tool = Find(window, id);
    return tool != nullptr ? tool->text : QString();
}

int CToolTipCtrl::SetMaxTipWidth(int width)
{
    const int previous = m_nMaxWidth;
    m_nMaxWidth = width;
    return previous;
}

void CToolTipCtrl::RelayEvent(MSG* msg)
{
    if (msg == nullptr)
        return;
    switch (msg->message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        QToolTip::hideText();
        break;
    default:
        break;
    }
}

QString CToolTipCtrl::WrappedText(const QString& text) const
{
    if (m_nMaxWidth < 0)
        return text;
    const QFont font = QToolTip::font();
    QStringList lines;
    // Each paragraph between newlines is laid out at the maximum width and its lines are trimmed.
    // An empty paragraph adds an empty line of its own, so blank lines are kept.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(m_nMaxWidth);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

bool CToolTipCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* window = static_cast<QWidget*>(watched);
    const auto* help = static_cast<QHelpEvent*>(event);
    for (const Tool& tool : m_tools) {
        if (tool.window != window)
            continue;
        // The first tool of this window whose area holds the pointer decides. The event is
        // consumed even when the control is inactive or the text is empty, which only hides any
        // tip. A point outside every tool falls back to default handling.
        const QRect area = tool.wholeClient ? window->rect() : tool.rect.ToQRect();
        if (!area.contains(help->pos()))
            continue;
        if (m_bActive && !tool.text.isEmpty())
            QToolTip::showText(help->globalPos(), WrappedText(tool.text), window, area);
        else
            QToolTip::hideText();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

CToolTipCtrl::Tool* CToolTipCtrl::Find(QWidget* window, UINT id)
{
    for (Tool& tool : m_tools)
        if (tool.window == window && tool.id == id)
            return &tool;
    return nullptr;
}

const CToolTipCtrl::Tool* CToolTipCtrl::Find(QWidget* window, UINT id) const
{
    return const_cast<CToolTipCtrl*>(this)->Find(window, id);
}
