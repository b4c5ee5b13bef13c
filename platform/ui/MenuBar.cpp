/*
 * Shows an HMENU as a QMenuBar along a window's top edge. SetMenu replaces the window's bar, found
 * by object name, with a new bar. That bar's MenuBarFollower child copies the menu's actions,
 * mirrors later additions and removals, keeps the bar as wide as the window and posts chosen
 * commands to it. GetMenu finds that follower among the bar's children.
 */
#include "MenuBar.h"

#include "MenuEdit.h"
#include "Messages.h"

#include <QActionEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace {

const char* const kBarName = "zaqMenuBar";

// Keeps the bar's actions those of its menu and its width the window's, and tells the window the command chosen in
// the bar's menus.
class MenuBarFollower : public QObject
{
public:
    // Parented to the bar, so deleting the bar deletes the follower; the bar must have a parent
    // window. Actions present now are copied here, and later ones arrive through eventFilter.
    MenuBarFollower(QMenuBar* bar, QMenu* menu) : QObject(bar), m_bar(bar), m_menu(menu)
    {
        m_bar->addActions(menu->actions());
        QObject::connect(bar, &QMenuBar::triggered, this, [this](QAction* chosen) { Chosen(chosen); });
        menu->installEventFilter(this);
        bar->parentWidget()->installEventFilter(this);
        FitWidth();
    }

    QMenu* Menu() const { return m_menu.data(); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == m_menu && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
            Follow(static_cast<QActionEvent*>(event));
        else if (object == m_bar->parentWidget() && event->type() == QEvent::Resize)
            FitWidth();
        // Answers false so the menu and the window still handle these events themselves.
        return false;
    }

private:
    void Follow(const QActionEvent* event)
    {
        if (event->type() == QEvent::ActionRemoved) {
            m_bar->removeAction(event->action());
            return;
        }
        // Inserting before the same action as in the menu keeps both orders equal; a null before
        // appends.
        m_bar->insertAction(event->before(), event->action());
    }
    // WM_COMMAND with the item's command id, or WM_MENUCOMMAND for a menu that reports by position.
    void Chosen(const QAction* chosen)
    {
        // A sub-menu's title action gives 0, so only command items post anything. For example,
        // data 1001 posts WM_COMMAND 1001 unless its menu has MNS_NOTIFYBYPOS.
        const UINT command = chosen->menu() == nullptr ? chosen->data().toUInt() : 0;
        QWidget* window = m_bar->parentWidget();
        if (command != 0 && !PostMenuCommandByPosition(chosen, window))
            PostMessage(window, WM_COMMAND, command, 0);
    }
    void FitWidth() { m_bar->setGeometry(0, 0, m_bar->parentWidget()->width(), m_bar->sizeHint().height()); }

    QMenuBar* m_bar;
    QPointer<QMenu> m_menu;
};

QMenuBar* BarOf(HWND window)
{
    return window != nullptr ? window->findChild<QMenuBar*>(QLatin1String(kBarName), Qt::FindDirectChildrenOnly)
                             : nullptr;
}

} // namespace

BOOL SetMenu(HWND window, HMENU menu)
{
    if (window == nullptr)
        return FALSE;
    // Deleting the bar also deletes its follower; deleting null does nothing.
    delete BarOf(window);
    if (menu == nullptr)
        return TRUE;
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QLatin1String(kBarName));
    new MenuBarFollower(bar, menu);
    bar->show();
    return TRUE;
}

HMENU GetMenu(HWND window)
{
    const QMenuBar* bar = BarOf(window);
    if (bar == nullptr)
        return nullptr;
    for (QObject* child : bar->children())
        if (const auto* follower = dynamic_cast<const MenuBarFollower*>(child))
            return follower->Menu();
    return nullptr;
}

int GetMenuBarHeight(HWND window)
{
    const QMenuBar* bar = BarOf(window);
    return bar != nullptr ? bar->height() : 0;
}

BOOL DrawMenuBar(HWND window)
{
    QMenuBar* bar = BarOf(window);
    if (bar == nullptr)
        return FALSE;
    bar->update();
    return TRUE;
}
