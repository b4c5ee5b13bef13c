/*
 * Hosts the demo pages in a navigation window. At init each page is created hidden and inserted as
 * a tree node whose ownerData points back at the page. A selection notice then hides the old page,
 * sizes and shows the new one, and copies its title, description and icon into the window header.
 * OK asks every page to save before closing; Cancel just closes.
 */
#include "DemoWindow.h"

#include "XImage.h"

#include <QPushButton>

namespace {

constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
constexpr int kNodeIconSize = 16;

} // namespace

// MakeDemoPages runs in the constructor, so every template is registered before OnInitDialog
// creates pages from them.
CDemoWindow::CDemoWindow() : CUIWin7Window(kDemoWindowTemplate, nullptr), m_pages(MakeDemoPages())
{
    OnMessage(WM_VLC_SELECTION, [this](WPARAM, LPARAM lParam) { return OnSelectionNotice(lParam); });
}

CDemoWindow::~CDemoWindow() = default;

BOOL CDemoWindow::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    for (DemoPage& entry : m_pages) {
        entry.page->Create(entry.templateId, this);
        entry.page->ShowWindow(SW_HIDE);
        CVLCTreeNode* node =
            m_wndNavigation.InsertItem(entry.key, entry.parentKey, entry.caption, 1, entry.order, entry.page.get());
        node->title = entry.page->m_strTitle;
        node->description = entry.page->m_strDescription;
        node->icon = new CxImage(
            entry.icon->Image().scaled(kNodeIconSize, kNodeIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    CWnd::SetDlgCtrlID(m_pOk, IDOK);
    m_pCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    CWnd::SetDlgCtrlID(m_pCancel, IDCANCEL);
    ConnectButtons();
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    m_wndNavigation.SelectItem(m_pages.front().key);
    return FALSE;
}

void CDemoWindow::ShowPage(const QString& key)
{
    m_wndNavigation.SelectItem(key);
    m_wndNavigation.Invalidate();
}

LRESULT CDemoWindow::OnSelectionNotice(LPARAM lParam)
{
    const auto* notice = reinterpret_cast<const VLCSelectionNotice*>(lParam);
    // Only code 1 is handled; a null notice or any other code returns 0 and changes nothing.
    if (notice == nullptr || notice->code != 1)
        return 0;
    // Reselecting the page already shown skips the hide step, so that page is not hidden and then
    // shown again.
    if (notice->previous != nullptr && notice->previous != notice->node) {
        auto* previous = static_cast<COptionsDialog*>(notice->previous->ownerData);
        previous->OptionsHide();
        previous->ShowWindow(SW_HIDE);
    }
    auto* page = static_cast<COptionsDialog*>(notice->node->ownerData);
    m_pPage = page;
    m_strTitle = notice->node->title;
    m_strDescription = notice->node->description;
    // The header gets a fresh copy of the page's 32-pixel icon. If no entry owns the page, the
    // header is left without an icon.
    delete m_pIcon;
    m_pIcon = nullptr;
    for (const DemoPage& entry : m_pages)
        if (entry.page.get() == page)
            m_pIcon = new CxImage(*entry.icon);
    CRect client;
    GetClientRect(&client);
    page->MoveWindow(m_rcPage.left, m_rcPage.top, client.Width() - m_rcPage.left - 10, m_rcPage.height);
    page->ShowWindow(SW_SHOW);
    page->OptionsShow();
    Invalidate();
    return 0;
}

void CDemoWindow::OnSize(UINT type, int cx, int cy)
{
    CUIWin7Window::OnSize(type, cx, cy);
    // OnSize can arrive before OnInitDialog makes the buttons; until then only the base layout
    // runs.
    if (m_pOk == nullptr)
        return;
    // Buttons are centred in the bottom 50-pixel strip: for a client height of 420, top = 370 + 12
    // = 382.
    const int top = cy - 50 + (50 - kButtonHeight) / 2;
    m_pCancel->setGeometry(cx - 10 - kButtonWidth, top, kButtonWidth, kButtonHeight);
    m_pOk->setGeometry(cx - 20 - 2 * kButtonWidth, top, kButtonWidth, kButtonHeight);
}

void CDemoWindow::OnOK()
{
    for (DemoPage& entry : m_pages)
        entry.page->OptionsSave();
    EndDialog(IDOK);
}

void CDemoWindow::OnCancel()
{
    EndDialog(IDCANCEL);
}
