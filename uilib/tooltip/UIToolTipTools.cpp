// The tool-tip's tools: the registry, the hit test, the mouse rules, and the tool-bar, menu, help and debug tips.
#include "UIToolTip.h"

#include "UIResourceImages.h"
#include "sys/Module.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace {

// These are line indexes into an item's resource string: 1 for a tool-bar button, 0 for an enabled
// menu item and 2 for a disabled one.
constexpr int kToolBarTextLine = 1;
constexpr int kMenuTextLine = 0;
constexpr int kDisabledMenuTextLine = 2;
// Debug values over 25 characters are cut to 21 plus " ...", 25 in all. Titles and class names are
// first cut to 128.
constexpr int kDebugTitleLength = 128;
constexpr int kDebugValueLength = 25;
constexpr int kDebugValueCut = 21;

QString Hex(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

QString HandleText(const QWidget* window)
{
    // The address is upper-case hex padded to at least eight digits, so a null window gives
    // 0x00000000.
    return QStringLiteral("0x%1").arg(Hex(reinterpret_cast<quintptr>(window)), 8, QLatin1Char('0'));
}

QString ClassName(const QWidget* window)
{
    return window != nullptr ? QString::fromLatin1(window->metaObject()->className()) : QString();
}

// What the window shows as its text: a control's caption, or the window's title.
QString WindowText(const QWidget* window)
{
    if (window == nullptr)
        return {};
    if (const auto* button = qobject_cast<const QAbstractButton*>(window))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(window))
        return label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(window))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(window))
        return combo->currentText();
    return window->windowTitle();
}

DWORD WindowStyle(const QWidget* window)
{
    // A CWnd reports its own style. Any other widget gets one built from whether it is top-level,
    // visible and enabled, and the window must not be null.
    if (const auto* wnd = dynamic_cast<const CWnd*>(window))
        return wnd->GetStyle();
    DWORD style = window->isWindow() ? WS_POPUP : WS_CHILD;
    if (window->isVisible())
        style |= WS_VISIBLE;
    if (!window->isEnabled())
        style |= WS_DISABLED;
    return style;
}

bool IsWithin(const QObject* object, const QWidget* ancestor)
{
    // The object itself counts as within, then its QObject parents are walked.
    for (; object != nullptr; object = object->parent())
        if (object == ancestor)
            return true;
    return false;
}

} // namespace

QString CUIToolTip::ToolString(UINT id)
{
    return LoadModuleString(GetProgramModule(), id);
}

QString CUIToolTip::IconCell(const QString& image, const QString& text)
{
    return QStringLiteral("<table><tr><td>%1</td><td>%2</td></tr></table>").arg(image, text);
}

void CUIToolTip::WatchWindow(QWidget* window)
{
    // The set makes the destroyed connection only once per window, however often tools are added
    // to it.
    if (window == nullptr || !m_watchedWindows.insert(window).second)
        return;
    // A window handle is the widget's address, which a new widget may take over: a window's tools go with it.
    QObject::connect(window, &QObject::destroyed, this, [this, window] {
        // Every pointer to the dead widget is dropped, so no later lookup or compare matches a new
        // widget at the same address.
        m_tools.RemoveTool(window, nullptr);
        m_watchedWindows.erase(window);
        if (m_current.window == window)
            m_current.window = nullptr;
        if (m_displayed.window == window)
            m_displayed.window = nullptr;
    });
}

void CUIToolTip::AddTool(QWidget* window, const tagUITOOLTIP_INFO& info)
{
    // Every AddTool overload ends here, so a tool's window is watched before its record is stored.
    WatchWindow(window);
    m_tools.AddTool(window, info);
}

void CUIToolTip::AddTool(QWidget* window, const QString& text, const CRect* rect, UINT id)
{
    tagUITOOLTIP_INFO info;
    info.toolId = id;
    // A null rect becomes an empty one, which means a tool covering the whole window.
    info.rect = rect != nullptr ? *rect : CRect();
    info.text = text;
    AddTool(window, info);
}

void CUIToolTip::AddTool(QWidget* window, UINT textId, const CRect* rect, UINT id)
{
    AddTool(window, ToolString(textId), rect, id);
}

void CUIToolTip::AddTool(QWidget* window, const QString& text, ImageHandle icon, const CRect* rect, UINT id)
{
    AddTool(window, IconCell(QStringLiteral("<icon handle=0x%1>").arg(Hex(icon)), text), rect, id);
}

void CUIToolTip::AddTool(QWidget* window, UINT textId, ImageHandle icon, const CRect* rect, UINT id)
{
    AddTool(window, ToolString(textId), icon, rect, id);
}

void CUIToolTip::AddTool(QWidget* window, const QString& text, UINT iconId, const CSize& size, const CRect* rect,
                         UINT id)
{
    // The icon is written as a resource id and size in the tip markup and goes in the cell left of
    // the text.
    const QString icon = QStringLiteral("<icon idres=%1 width=%2 height=%3>").arg(iconId).arg(size.cx).arg(size.cy);
    AddTool(window, IconCell(icon, text), rect, id);
}

void CUIToolTip::AddTool(QWidget* window, UINT textId, UINT iconId, const CSize& size, const CRect* rect, UINT id)
{
    AddTool(window, ToolString(textId), iconId, size, rect, id);
}

void CUIToolTip::AddTool(QWidget* window, const QString& text, UINT bitmapId, COLORREF mask, const CSize& size,
                         const CRect* rect, UINT id)
{
    const QString bitmap = QStringLiteral("<bmp idres=%1 mask=0x%2 width=%3 height=%4>")
                               .arg(bitmapId)
                               .arg(Hex(mask))
                               .arg(size.cx)
                               .arg(size.cy);
    AddTool(window, IconCell(bitmap, text), rect, id);
}

BOOL CUIToolTip::GetToolInfo(tagUITOOLTIP_INFO& info, QWidget* window, UINT id) const
{
    return m_tools.GetToolInfo(info, window, id) ? TRUE : FALSE;
}

BOOL CUIToolTip::GetToolInfo(tagUITOOLTIP_INFO& info, QWidget* window, const CRect& rect) const
{
    return m_tools.GetToolInfo(info, window, rect) ? TRUE : FALSE;
}

void CUIToolTip::UpdateTipText(const QString& text, QWidget* window, UINT id)
{
    tagUITOOLTIP_INFO info;
    // The record is read, changed and stored again through AddTool. An unknown window or id leaves
    // everything as it was.
    if (!GetToolInfo(info, window, id))
        return;
    info.text = text;
    AddTool(window, info);
}

void CUIToolTip::SetToolRect(QWidget* window, UINT id, const CRect& rect)
{
    tagUITOOLTIP_INFO info;
    if (!GetToolInfo(info, window, id))
        return;
    info.rect = rect;
    AddTool(window, info);
}

void CUIToolTip::RemoveTool(QWidget* window, const CRect* rect)
{
    m_tools.RemoveTool(window, rect);
}

void CUIToolTip::DelTool(QWidget* window, UINT id)
{
    tagUITOOLTIP_INFO info;
    // Removal goes by the found tool's rectangle; the id only serves to find it.
    if (GetToolInfo(info, window, id))
        RemoveTool(window, &info.rect);
}

void CUIToolTip::RemoveAllTools()
{
    m_tools.RemoveAll();
    // Tool bars are forgotten too, so FindToolBarItem no longer resolves their buttons.
    m_toolBars.clear();
}

void CUIToolTip::AddToolBar(QWidget* toolBar)
{
    if (toolBar == nullptr ||
        std::find(m_toolBars.begin(), m_toolBars.end(), QPointer<QWidget>(toolBar)) != m_toolBars.end())
        return;
    m_toolBars.emplace_back(toolBar);
    toolBar->installEventFilter(this);
    // findChildren searches recursively, so every existing descendant is filtered. Children added
    // later get the filter in eventFilter.
    for (QWidget* button : toolBar->findChildren<QWidget*>())
        button->installEventFilter(this);
}

bool CUIToolTip::eventFilter(QObject* watched, QEvent* event)
{
    // This finds a listed tool bar, still alive, that contains the watched object; a destroyed bar
    // is a null QPointer and is skipped.
    const auto bar = std::find_if(m_toolBars.begin(), m_toolBars.end(), [watched](const QPointer<QWidget>& toolBar) {
        return toolBar != nullptr && IsWithin(watched, toolBar);
    });
    if (bar == m_toolBars.end())
        return CWnd::eventFilter(watched, event);
    // The bar's buttons show this tool-tip's tips instead of their own.
    if (event->type() == QEvent::ToolTip)
        return true;
    // Only a child added directly to the bar gets the filter here.
    if (event->type() == QEvent::ChildAdded && watched == bar->data())
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    return CWnd::eventFilter(watched, event);
}

CPoint CUIToolTip::OwnerToScreen(const CPoint& point) const
{
    // Without an owner, the point is taken as already being in screen coordinates.
    return m_pOwner != nullptr ? CPoint(m_pOwner->mapToGlobal(point.ToQPoint())) : point;
}

CPoint CUIToolTip::ScreenToOwner(const CPoint& point) const
{
    return m_pOwner != nullptr ? CPoint(m_pOwner->mapFromGlobal(point.ToQPoint())) : point;
}

HWND CUIToolTip::FindTool(const CPoint& point, tagUITOOLTIP_INFO& info) const
{
    // The point is in the owner's coordinates. check demands an enabled window with a tool under
    // the point.
    return GetWndFromPoint(OwnerToScreen(point), info, true);
}

bool CUIToolTip::FindToolAt(HWND window, const CPoint& screenPoint, tagUITOOLTIP_INFO& info) const
{
    // Only windows with registered tools are searched, and the point is mapped into that window's
    // coordinates.
    if (window == nullptr || !m_tools.HasTools(window))
        return false;
    return m_tools.FindTool(window, CPoint(window->mapFromGlobal(screenPoint.ToQPoint())), info);
}

HWND CUIToolTip::GetWndFromPoint(const CPoint& screenPoint, tagUITOOLTIP_INFO& info, bool check) const
{
    // The deepest window under the point; a tool window is always a child window.
    QWidget* under = ::WindowFromPoint(screenPoint);
    // Top-level windows and widgets without a parent never count as tool windows.
    if (under == nullptr || under->isWindow() || under->parentWidget() == nullptr)
        return nullptr;
    QWidget* candidate = under;
    // The edit field of a drop-down combo box stands for the combo box.
    if (auto* combo = qobject_cast<QComboBox*>(under->parentWidget()); combo != nullptr && combo->isEditable())
        candidate = combo;
    // With check, the window must be enabled and have a tool at the point. Without it, as the
    // debug tip calls, the window comes back even with no tool.
    if (check && !candidate->isEnabled())
        return nullptr;
    const bool found = FindToolAt(candidate, screenPoint, info);
    return found || !check ? candidate : nullptr;
}

HWND CUIToolTip::FindToolBarItem(const CPoint& screenPoint, tagUITOOLTIP_INFO& info) const
{
    if (m_toolBars.empty())
        return nullptr;
    QWidget* under = QApplication::widgetAt(screenPoint.ToQPoint());
    QWidget* bar = nullptr;
    // Walks up from the widget under the point to the first listed tool bar. It stops at the
    // top-level window, which is still tested first.
    for (QWidget* window = under; window != nullptr && bar == nullptr; window = window->parentWidget()) {
        if (std::find(m_toolBars.begin(), m_toolBars.end(), QPointer<QWidget>(window)) != m_toolBars.end())
            bar = window;
        if (window->isWindow())
            break;
    }
    if (bar == nullptr)
        return nullptr;
    const QPoint client = bar->mapFromGlobal(screenPoint.ToQPoint());
    for (QWidget* button : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const UINT id = CWnd::GetDlgCtrlID(button);
        if (id == 0 || !button->isVisible() || !button->geometry().contains(client))
            continue;
        info = tagUITOOLTIP_INFO{};
        info.toolId = id;
        info.rect = CRect::FromQRect(button->geometry());
        info.text = CUIHtmlDrawer::GetResourceStringLine(id, kToolBarTextLine);
        return bar;
    }
    return nullptr;
}

BOOL CUIToolTip::IsCursorOverTooltip() const
{
    // True only when the widget right under the cursor is the tip window itself, not one of its
    // children.
    return IsWindowVisible() && m_hWnd != nullptr && QApplication::widgetAt(QCursor::pos()) == this;
}

BOOL CUIToolTip::RelayEvent(MSG* msg)
{
    if (m_hWnd == nullptr || msg == nullptr)
        return FALSE;
    // Every message still goes on to its window, since FALSE is returned in each case.
    switch (msg->message) {
    case WM_MOUSEMOVE:
        OnRelayMouseMove(CPoint(msg->pt));
        break;
    case WM_LBUTTONDOWN:
        // The link is looked for before Pop, because IsCursorOverTooltip needs the tip visible.
        OnRelayButtonDown(*msg);
        Pop();
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        Pop();
        break;
    default:
        break;
    }
    return FALSE;
}

void CUIToolTip::OnRelayButtonDown(const MSG& msg)
{
    if (IsCursorOverTooltip())
        m_drawer.ActivateLink(mapFromGlobal(QPoint(msg.pt.x, msg.pt.y)));
}

void CUIToolTip::OnRelayMouseMove(const CPoint& point)
{
    // Help tips are placed by the owner, so mouse moves neither replace nor hide them, whether
    // displayed or current.
    if (m_displayed.type == TipTypeHelp || m_current.type == TipTypeHelp)
        return;
    // A repeated move to the same screen point changes nothing.
    if (point == m_ptShow)
        return;
    m_ptShow = point;

    // In debug mode every move replaces the tip with the debug table for the window under the
    // point. ScreenToOwner undoes the OwnerToScreen that GetDebugInfoTool applies.
    if (m_bDebug) {
        tagUITOOLTIP_INFO info;
        info.text = GetDebugInfoTool(ScreenToOwner(point));
        m_displayed.window = nullptr;
        SetNewTooltip(this, info, TRUE, TipTypeTool);
        return;
    }

    const UINT displayedBehaviour = m_displayed.tool.behaviour;
    // Over a tip that does not track the mouse, a keep-over-tip tip restarts its auto-pop time and
    // any other tip hides.
    if (IsCursorOverTooltip() && !(displayedBehaviour & TipBehaveTrackMouse)) {
        if (displayedBehaviour & TipBehaveKeepOverTip)
            SetAutoPopTimer(m_displayed.tool);
        else
            HideTooltip();
        return;
    }

    tagUITOOLTIP_INFO info;
    // A tool-bar button wins over a registered tool under the same point.
    HWND window = FindToolBarItem(point, info);
    if (window == nullptr)
        window = GetWndFromPoint(point, info, true);
    // With no tool under the point, the displayed tool is forgotten and a pending show is
    // cancelled, so no tip comes up later.
    if (window == nullptr) {
        ForgetDisplayedTool();
        KillTimer(TipTimerShow);
        HideTooltip();
        return;
    }
    // A different window or rectangle means another tool, so a new tip starts.
    if (window != m_displayed.window || info.rect != m_displayed.tool.rect) {
        SetNewTooltip(window, info, TRUE, TipTypeTool);
        return;
    }
    // Inside the displayed tool the flags are tried in the order track, keep-in-tool, multi-show,
    // so track wins when several are set. With none of them, the move hides the tip.
    if (displayedBehaviour & TipBehaveTrackMouse) {
        SetAutoPopTimer(m_displayed.tool);
        SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (displayedBehaviour & TipBehaveKeepInTool) {
        SetAutoPopTimer(m_displayed.tool);
    } else if (displayedBehaviour & TipBehaveMultiShow) {
        SetNewTooltip(window, info, TRUE, TipTypeTool);
    } else {
        HideTooltip();
    }
}

void CUIToolTip::ShowHelpTooltip(const CPoint& point, tagUITOOLTIP_INFO info)
{
    m_ptShow = point;
    // The mask is replaced, so only behaviour counts as given and the other fields come from the
    // settings. The behaviour is the settings plus no auto-pop, so a help tip stays until
    // something hides it.
    info.mask = TipMaskBehaviour;
    info.behaviour = m_nBehaviour | TipBehaveNoAutoPop;
    SetNewTooltip(nullptr, info, FALSE, TipTypeHelp);
}

void CUIToolTip::ShowHelpTooltip(const CPoint& point, const QString& text, ImageHandle icon)
{
    tagUITOOLTIP_INFO info;
    // A zero icon handle gives the bare text with no icon cell.
    info.text = icon != 0 ? IconCell(QStringLiteral("<icon handle=0x%1>").arg(Hex(icon)), text) : text;
    ShowHelpTooltip(point, info);
}

void CUIToolTip::ShowHelpTooltip(const CPoint& point, UINT textId, ImageHandle icon)
{
    ShowHelpTooltip(point, ToolString(textId), icon);
}

void CUIToolTip::ShowHelpTooltip(const CPoint& point, const QString& text, UINT iconId, const CSize& size)
{
    tagUITOOLTIP_INFO info;
    info.text =
        IconCell(QStringLiteral("<icon idres=%1 width=%2 height=%3>").arg(iconId).arg(size.cx).arg(size.cy), text);
    ShowHelpTooltip(point, info);
}

void CUIToolTip::ShowHelpTooltip(const CPoint& point, UINT textId, UINT iconId, const CSize& size)
{
    ShowHelpTooltip(point, ToolString(textId), iconId, size);
}

QMenu* CUIToolTip::GetRunningMenuWnd()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void CUIToolTip::OnMenuSelect(UINT itemId, UINT flags, QMenu* menu)
{
    // Flags of 0xFFFF, a submenu or a separator pop the tip. An item id of 0 or a null menu
    // returns with the tip unchanged.
    if (flags == 0xFFFF || (flags & (MF_POPUP | MF_SEPARATOR))) {
        Pop();
        return;
    }
    if (itemId == 0 || menu == nullptr)
        return;
    QMenu* running = GetRunningMenuWnd();
    if (running == nullptr) {
        Pop();
        return;
    }
    for (QAction* action : menu->actions()) {
        // The item is matched by its action data holding the id; if none matches, the loop ends
        // and the tip pops.
        if (action->data().toUInt() != itemId)
            continue;
        const QRect item = menu->actionGeometry(action);
        const QPoint itemTop = menu->mapToGlobal(item.topLeft());
        // x starts at the running menu's left edge, not the item's own menu, and y at the item's
        // top on the screen. CenterX beats Right and CenterY beats Bottom; for example, an item
        // 120 wide with CenterX puts x 60 past that edge.
        int x = running->mapToGlobal(QPoint(0, 0)).x();
        if (m_nMenuPosition & TipMenuPosCenterX)
            x += item.width() / 2;
        else if (m_nMenuPosition & TipMenuPosRight)
            x += item.width();
        int y = itemTop.y();
        if (m_nMenuPosition & TipMenuPosCenterY)
            y += item.height() / 2;
        else if (m_nMenuPosition & TipMenuPosBottom)
            y += item.height();
        tagUITOOLTIP_INFO info;
        // The rectangle stays in the item's own menu coordinates, while the tip's window is the
        // running menu.
        info.rect = CRect::FromQRect(item);
        info.text =
            CUIHtmlDrawer::GetResourceStringLine(itemId, (flags & MF_DISABLED) ? kDisabledMenuTextLine : kMenuTextLine);
        m_ptShow = CPoint(x, y);
        SetNewTooltip(running, info, TRUE, TipTypeMenu);
        return;
    }
    Pop();
}

void CUIToolTip::OnEnterIdle(UINT reason, QWidget* window)
{
    // Only a shown menu tip is hidden, during a menu's idle, once the window under the cursor is
    // no longer the given one.
    if (reason == MSGF_MENU && m_displayed.type == TipTypeMenu && m_nShowState == TipShown &&
        ::WindowFromPoint(CPoint(QCursor::pos())) != window)
        HideTooltip();
}

QString CUIToolTip::GetMaxDebugString(const QString& value)
{
    QString result = value;
    // Each '<' becomes '?' so a value cannot open markup in the tip. Example: a 30-character value
    // keeps 21 characters plus " ...".
    result.replace(u'<', u'?');
    if (result.size() > kDebugValueLength)
        result = result.left(kDebugValueCut) + QStringLiteral(" ...");
    return result;
}

QString CUIToolTip::CreateDebugCell(const QString& name, const QString& value)
{
    return QStringLiteral("<tr><td width=70 bgcolor=buttonface>%1</td><td width=130 bgcolor=window>%2</td></tr>")
        .arg(name, GetMaxDebugString(value));
}

QString CUIToolTip::GetDebugInfoTool(const CPoint& point) const
{
    const CPoint screen = OwnerToScreen(point);
    tagUITOOLTIP_INFO info;
    // Without check, the window is reported even when it is disabled or has no tool. Its rectangle
    // is taken in screen coordinates.
    QWidget* window = GetWndFromPoint(screen, info, false);
    QWidget* parent = window != nullptr ? window->parentWidget() : nullptr;

    QString text = QStringLiteral("<table><tr><td><font color=darkblue>Window</font><table border=1>");
    if (window != nullptr) {
        CRect rect = CRect::FromQRect(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
        text += CreateDebugCell(QStringLiteral("Class name"), ClassName(window).left(kDebugTitleLength));
        text += CreateDebugCell(QStringLiteral("Title"), WindowText(window).left(kDebugTitleLength));
        text += CreateDebugCell(QStringLiteral("Handle"), HandleText(window));
        text += CreateDebugCell(QStringLiteral("Control ID"), QString::number(CWnd::GetDlgCtrlID(window)));
        text += CreateDebugCell(QStringLiteral("Styles"),
                                QStringLiteral("0x%1").arg(Hex(WindowStyle(window)), 8, QLatin1Char('0')));
        text += CreateDebugCell(
            QStringLiteral("RECT"),
            QStringLiteral("(%1, %2)-(%3, %4)").arg(rect.left).arg(rect.top).arg(rect.right).arg(rect.bottom));
        text += CreateDebugCell(QStringLiteral("Width"), QString::number(rect.Width()));
        text += CreateDebugCell(QStringLiteral("Height"), QString::number(rect.Height()));
        // Has Tooltip tests the screen point against that window's registered tools.
        text += CreateDebugCell(QStringLiteral("Has Tooltip"),
                                FindToolAt(window, screen, info) ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    text += QStringLiteral("</table></td><td><font color=darkblue>Window Owner</font><table border=1>");
    // The owner column is always written. A null parent gives an empty class name, N/A as title
    // and 0x00000000 as handle.
    text += CreateDebugCell(QStringLiteral("Class name"), ClassName(parent).left(kDebugTitleLength));
    text += CreateDebugCell(QStringLiteral("Title"),
                            parent != nullptr ? WindowText(parent).left(kDebugTitleLength) : QStringLiteral("N/A"));
    text += CreateDebugCell(QStringLiteral("Handle"), HandleText(parent));
    text += QStringLiteral("</table><br><font color=darkblue>Mouse Cursor</font><table border=1>");
    // The cursor is shown in the owner's coordinates, as passed in.
    text += CreateDebugCell(QStringLiteral("X"), QString::number(point.x));
    text += CreateDebugCell(QStringLiteral("Y"), QString::number(point.y));
    text += QStringLiteral("</table></td></tr></table>");
    return text;
}
