/*
 * Shows the conversation view's context menu when the browser asks the hosting window for one, and
 * carries out the chosen item. The request arrives as the registered control-site message, and the
 * link under the pointer is kept for a later copy-target command. Chosen items come back through
 * the host as WM_COMMAND.
 */
#include "ChatViewMenu.h"

#include "WebBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>

CChatViewMenu::CChatViewMenu(CWnd& host, CWebBrowser& browser) : m_host(host), m_browser(browser)
{
    // The handler captures this, so the menu object must outlive the host's handling of the
    // message.
    m_host.OnMessage(RegisterWindowMessage(QString::fromUtf16(kControlSiteMessage)),
                     [this](WPARAM kind, LPARAM request) { return OnControlSite(kind, request); });
}

void CChatViewMenu::Fill(QMenu& menu, bool overLink, CWnd& host)
{
    const auto add = [&](const QString& text, UINT id) {
        // The host is the connection's context, so an action stops sending once the host is
        // destroyed.
        QObject::connect(menu.addAction(text), &QAction::triggered, &host,
                         [&host, id] { host.SendMessage(WM_COMMAND, id, 0); });
    };
    add(QStringLiteral("Kopiuj"), ID_COPY);
    if (overLink) {
        menu.addSeparator();
        add(QStringLiteral("Kopiuj element docelowy"), ID_COPY_TARGET);
    }
    menu.addSeparator();
    add(QStringLiteral("Zaznacz wszystko"), ID_SELECT_ALL);
}

LRESULT CChatViewMenu::OnControlSite(WPARAM kind, LPARAM request)
{
    // Other kinds of request and a null request are left unanswered, with 0.
    if (kind != kControlSiteContextMenu || request == 0)
        return 0;
    auto* menuRequest = reinterpret_cast<ContextMenuRequest*>(request);
    menuRequest->result = S_OK;
    m_link = menuRequest->link;
    auto* menu = new QMenu(&m_host);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Fill(*menu, !m_link.isEmpty(), m_host);
    menu->popup(QCursor::pos());
    return 1;
}

BOOL CChatViewMenu::OnCommand(UINT id)
{
    QClipboard* clipboard = QApplication::clipboard();
    CHtmlDocument* document = m_browser.GetDocument();
    switch (id) {
    case ID_COPY:
        if (document != nullptr)
            clipboard->setText(document->SelectionText());
        return TRUE;
    case ID_COPY_TARGET:
        clipboard->setText(m_link.toString());
        return TRUE;
    case ID_SELECT_ALL:
        if (document != nullptr)
            document->ExecCommand(QStringLiteral("SelectAll"));
        return TRUE;
    default:
        return FALSE;
    }
}
