/*
 * Hosts the phone functions as pages in one resizable window. Each page is made with the window
 * and added hidden to the navigation list with its title and description. When its entry is
 * selected, it is shown in the area right of the list. Selection notices from the list reach
 * OnSelectionChanged, which hides the previous page, places the new one against the current client
 * size and sets the header texts. Sizing places the close button under the pages; closing destroys
 * the window with every page, and Open makes them all again.
 */
#include "WndAccessHost.h"

#include "WndSmsDownload.h"

#include "Button.h"
#include "Resources.h"
#include "TemplateControls.h"
#include "VLCTreeNode.h"

#include <QScreen>

#include <algorithm>

namespace {

// These are the page area's left edge and top, and the space the client keeps to the right of and
// below a page. With a 670 by 490 client, a page sits at (210, 60) and is 450 by 380.
constexpr int kPageLeft = 210;
constexpr int kPageTop = 60;
constexpr int kPageRightSpace = 220;
constexpr int kPageBottomSpace = 110;
constexpr int kCloseAboveBottom = 39;
constexpr int kCloseWidth = 80;
constexpr int kCloseHeight = 26;
const QString kNoPage = QStringLiteral("...");

// 316 by 240 dialog units in Verdana 8; the window places its button as it is sized.
DialogTemplate Template()
{
    using enum ControlClass;
    // The close button gets an empty rectangle here; PlaceCloseButton sets it on every size
    // change.
    return {.size = QSize(670, 490),
            .caption = QStringLiteral("Komunikacja z telefonem GSM"),
            .style = WS_THICKFRAME,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {{IDOK, Button, QStringLiteral("&Zamknij"), QRect(), WS_TABSTOP | BS_PUSHBUTTON}}};
}

} // namespace

CWndAccessHost::CWndAccessHost() : CUIWin7Window(IDD, nullptr)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    SetTemplateModule(ThisModule());
    // Only notices with code 1 are handled, and every notice of this message answers 0.
    OnMessage(WM_VLC_SELECTION, [this](WPARAM, LPARAM lParam) {
        const auto* notice = reinterpret_cast<const VLCSelectionNotice*>(lParam);
        if (notice != nullptr && notice->code == 1)
            OnSelectionChanged(*notice);
        return LRESULT(0);
    });
}

CWndAccessHost::~CWndAccessHost()
{
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

void CWndAccessHost::Open()
{
    if (GetSafeHwnd() == nullptr) {
        // Creation runs OnInitDialog, which makes and adds the pages, so they exist only while the
        // window does.
        DiscardOwnControls({IDOK});
        Create(IDD, nullptr);
    }
    ShowWindow(SW_SHOW);
}

BOOL CWndAccessHost::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    auto* download = new CWndSmsDownload;
    download->Create(CWndSmsDownload::IDD, this);
    AddPage(download, QStringLiteral("SMS/Download"), QStringLiteral("Wiadomości SMS"),
            QStringLiteral("Opcja umożliwia dokonanie archiwizacji wiadomości SMS."));
    WidenToShow(*download);
    // The window may already have its size, so that no size change would place the list and the button.
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    m_wndNavigation.SelectItem(QStringLiteral("SMS/Download"));
    return TRUE;
}

// The page's list has wider columns than the page would get in the window's first size: the window grows to show
// them whole, as far as the screen allows.
void CWndAccessHost::WidenToShow(const CWndSmsDownload& page)
{
    CRect client;
    GetClientRect(&client);
    const int wanted = kPageRightSpace + page.WidthShowingAllColumns();
    if (wanted <= client.Width())
        return;
    // Without a screen, the cap is the wanted width itself. For example, columns needing 700 give
    // a wanted width of 920; on a 1280-wide screen with a 16-pixel frame, the width becomes
    // min(920, 1264) = 920.
    const QScreen* shownOn = screen();
    const int widest = shownOn != nullptr ? shownOn->availableGeometry().width() : wanted;
    const int frame = frameGeometry().width() - width();
    SetWindowPos(nullptr, 0, 0, std::min(wanted, widest - frame), client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWndAccessHost::AddPage(CWnd* page, const QString& key, const QString& caption, const QString& description)
{
    page->ShowWindow(SW_HIDE);
    // The page is stored as the node's owner data, and OnSelectionChanged reads it back to show or
    // hide the page.
    CVLCTreeNode* node = m_wndNavigation.InsertItem(key, QString(), caption, 0, 0, page);
    node->title = caption;
    node->description = description;
    m_pages.push_back(page);
}

void CWndAccessHost::OnSelectionChanged(const VLCSelectionNotice& notice)
{
    if (notice.previous != nullptr && notice.previous->ownerData != nullptr)
        static_cast<CWnd*>(notice.previous->ownerData)->ShowWindow(SW_HIDE);
    auto* page = notice.node != nullptr ? static_cast<CWnd*>(notice.node->ownerData) : nullptr;
    // This is null when the entry has no page; the header then shows the placeholder.
    m_pPage = page;
    if (page != nullptr) {
        CRect client;
        GetClientRect(&client);
        page->MoveWindow(kPageLeft, kPageTop, client.Width() - kPageRightSpace, client.Height() - kPageBottomSpace);
        page->ShowWindow(SW_SHOW);
        m_strTitle = notice.node->title;
        m_strDescription = notice.node->description;
    } else {
        m_strTitle = kNoPage;
        m_strDescription = kNoPage;
    }
    Invalidate();
}

void CWndAccessHost::OnSize(UINT type, int cx, int cy)
{
    CUIWin7Window::OnSize(type, cx, cy);
    PlaceCloseButton(cy);
}

void CWndAccessHost::PlaceCloseButton(int cy)
{
    // The button lines up with the left edge of m_rcPage and sits 39 pixels above the bottom, so
    // with cy 490 it spans 451 to 477.
    if (QWidget* close = OwnControl(IDOK))
        close->setGeometry(m_rcPage.left, cy - kCloseAboveBottom, kCloseWidth, kCloseHeight);
}

void CWndAccessHost::OnOK()
{
    DestroyWindow();
}

void CWndAccessHost::OnCancel()
{
    DestroyWindow();
}

void CWndAccessHost::OnDestroy()
{
    // The navigation list outlives the window: its entries would point at the pages deleted here.
    m_wndNavigation.DeleteAll();
    m_pPage = nullptr;
    // Each page's window is destroyed before its object is deleted. The vector is then emptied so
    // the next OnInitDialog starts afresh.
    for (CWnd* page : m_pages) {
        if (page->GetSafeHwnd() != nullptr)
            page->DestroyWindow();
        delete page;
    }
    m_pages.clear();
    CUIWin7Window::OnDestroy();
}
