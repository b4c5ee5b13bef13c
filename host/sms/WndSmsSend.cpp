#include "WndSmsSend.h"

#include "WndSmsPage1.h"

#include "Resources.h"
#include "sys/Module.h"

#include <QMetaObject>
#include <QTabBar>

namespace {

constexpr int kWidth = 412;
constexpr int kHeight = 450;
constexpr int kMargin = 4;

void CreateControls(CWnd& window)
{
    auto* tabs = new QTabBar(&window);
    tabs->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, 26);
    tabs->setDrawBase(true);
    CWnd::SetDlgCtrlID(tabs, CWndSmsSend::IDC_TABS);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Wyślij SMS");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndSmsSend::IDD,
                               dialog);
        return true;
    }();
}

} // namespace

CWndSmsSend::CWndSmsSend()
{
    RegisterTemplate();
}

CWndSmsSend::~CWndSmsSend()
{
    delete m_pPage;
}

BOOL CWndSmsSend::Create()
{
    return CDialog::Create(IDD, nullptr);
}

QTabBar* CWndSmsSend::Tabs() const
{
    return qobject_cast<QTabBar*>(GetDlgItem(IDC_TABS));
}

BOOL CWndSmsSend::OnInitDialog()
{
    CDialog::OnInitDialog();
    Tabs()->addTab(QStringLiteral("Wiadomość"));
    m_pPage = new CWndSmsPage1(this);
    m_pPage->onSendEnded = [this] {
        if (m_bClosing)
            DestroyWhenIdle();
    };
    m_pPage->Create(CWndSmsPage1::IDD, this);
    PlacePage();
    m_pPage->ShowWindow(SW_SHOW);
    return TRUE;
}

// The page fills the tab's display area: below the tab row, inside the margins.
void CWndSmsSend::PlacePage()
{
    if (m_pPage == nullptr || Tabs() == nullptr)
        return;
    const int top = Tabs()->geometry().bottom() + 1;
    m_pPage->MoveWindow(kMargin, top, width() - 2 * kMargin, height() - top - kMargin);
}

void CWndSmsSend::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (Tabs() != nullptr)
        Tabs()->resize(cx - 2 * kMargin, Tabs()->height());
    PlacePage();
}

void CWndSmsSend::OnOK()
{
    DestroyWhenIdle();
}

void CWndSmsSend::OnCancel()
{
    m_bClosing = true;
    if (m_pPage != nullptr && m_pPage->IsSending()) {
        m_pPage->EndSend();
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
    m_pPage = nullptr;
}
