/*
 * Shows the send page in a modeless window with one tab and decides when the window may be
 * destroyed. OnCancel during a send ends the send's retries and only hides the window. The page's
 * onSendEnded callback, set in OnInitDialog, then asks for destruction through DestroyWhenIdle.
 * DestroyWhenIdle queues a check that destroys the window only while the page is idle. OnDestroy
 * frees the page and nulls the pointer, so the destructor's delete only acts on a page whose
 * window was never destroyed.
 */
#include "WndSmsSend.h"

#include "WndSmsPage1.h"

#include "Resources.h"
#include "TabCtrl.h"
#include "sys/Module.h"

#include <QMetaObject>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 470;
constexpr int kMargin = 4;

void CreateControls(CWnd& window)
{
    auto* tabs = new CTabCtrl;
    // The tab control fills the dialog less kMargin on each side: with width 420 it spans x from 4
    // to 416.
    tabs->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{kMargin, kMargin, kWidth - kMargin, kHeight - kMargin},
                 &window, CWndSmsSend::IDC_TABS);
}

DialogTemplate Template()
{
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Wyślij SMS"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls};
}

} // namespace

CWndSmsSend::CWndSmsSend()
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndSmsSend::~CWndSmsSend()
{
    delete m_pPage;
}

BOOL CWndSmsSend::Create()
{
    return CDialog::Create(IDD, nullptr);
}

CTabCtrl* CWndSmsSend::Tabs() const
{
    return dynamic_cast<CTabCtrl*>(CWnd::FromHandle(GetDlgItem(IDC_TABS)));
}

BOOL CWndSmsSend::OnInitDialog()
{
    CDialog::OnInitDialog();
    Tabs()->SetFont(GetFont());
    Tabs()->InsertItem(0, QStringLiteral("Wiadomość"));
    Tabs()->SetCurSel(0);
    m_pPage = new CWndSmsPage1(this);
    // m_bClosing is set only by OnCancel. A send that ends normally therefore leaves the window
    // open, while a send ended by closing destroys it.
    m_pPage->onSendEnded = [this] {
        if (m_bClosing)
            DestroyWhenIdle();
    };
    m_pPage->Create(CWndSmsPage1::IDD, this);
    PlacePage();
    m_pPage->ShowWindow(SW_SHOW);
    return TRUE;
}

// The page fills the tab control's display area.
void CWndSmsSend::PlacePage()
{
    if (m_pPage == nullptr || Tabs() == nullptr)
        return;
    RECT area{};
    Tabs()->GetWindowRect(&area);
    ScreenToClient(&area);
    // AdjustRect with FALSE shrinks the tab's rectangle, now in this window's client coordinates,
    // to the display area below the tab headers.
    Tabs()->AdjustRect(FALSE, &area);
    m_pPage->MoveWindow(&area);
    // The page and the tab control are both children of this window, so the page is raised to stay
    // drawn above its sibling.
    m_pPage->raise();
}

void CWndSmsSend::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (Tabs() != nullptr)
        Tabs()->MoveWindow(kMargin, kMargin, cx - 2 * kMargin, cy - 2 * kMargin);
    PlacePage();
}

void CWndSmsSend::OnOK()
{
    // OnOK leaves m_bClosing unchanged. During a send the queued check then returns, and the
    // window stays open.
    DestroyWhenIdle();
}

void CWndSmsSend::OnCancel()
{
    m_bClosing = true;
    if (m_pPage != nullptr && m_pPage->IsSending()) {
        m_pPage->EndSend();
        // The window stays alive but hidden until the page reports the end of the send through
        // onSendEnded.
        ShowWindow(SW_HIDE);
        return;
    }
    DestroyWhenIdle();
}

// The page asks for this from inside its own handlers, so the window goes only once they have returned.
void CWndSmsSend::DestroyWhenIdle()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The state is checked again when the queued call runs, because a send may have
            // started or ended since it was queued.
            if (m_pPage != nullptr && m_pPage->IsSending())
                return;
            DestroyWindow();
        },
        Qt::QueuedConnection);
}

void CWndSmsSend::OnDestroy()
{
    CDialog::OnDestroy();
    delete m_pPage;
    // Nulling the pointer keeps the destructor's delete from freeing the page a second time.
    m_pPage = nullptr;
}
