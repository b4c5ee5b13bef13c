/*
 * Runs one conference window: the constructor copies the record's owner, title, procedure and
 * flags, and OnInitDialog, called from Create in Open, makes the tab control and restores the
 * saved window placement. Open then adds the status and chat pages the flags ask for; each page
 * object is owned here while its pointer is kept as its tab's item data, which ShowPage reads to
 * hide the old page and fit and show the new one. Lines from AddMessage go to a page; typed lines
 * and closing go to the procedure through CallProcedure, which counts calls in progress and
 * catches what the procedure throws. After each call the destroyed flag decides whether the window
 * may still be touched, and OnDestroy tears down the page windows and saves the placement.
 */
#include "WndConfHost.h"

#include "LogSink.h"
#include "SettingsStore.h"

#include "sys/Module.h"
#include "mortar/TextConvert.h"

#include <QCursor>

#include <exception>

namespace {

constexpr int kTabInset = 8;
const QString kTag = QStringLiteral("CONF");

DialogTemplate Template()
{
    return {.size = QSize(800, 600),
            .caption = QStringLiteral("Konferencja..."),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8};
}

// Each placement setting pairs its key with the value used when the setting is missing; the 800 by
// 600 fallback matches the template size.
struct Placement
{
    const char* key;
    int32_t fallback;
};
constexpr Placement kX{"DC/X", 10};
constexpr Placement kY{"DC/Y", 10};
constexpr Placement kW{"DC/W", 800};
constexpr Placement kH{"DC/H", 600};

int32_t ReadPlacement(const Placement& placement)
{
    return ReadIntSetting(QString::fromLatin1(placement.key), placement.fallback);
}

void StorePlacement(const Placement& placement, int32_t value)
{
    // Without a settings store the placement is simply not saved.
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->SetInt(QString::fromLatin1(placement.key), value);
}

} // namespace

// m_title16 is built from m_strTitle, which is declared before it; the copy lives as long as this
// object, so the pointer handed to the procedure stays valid.
CWndConfHost::CWndConfHost(const zaqConference& conference)
    : m_owner(conference.owner), m_strTitle(FromUtf16(conference.title)),
      m_title16(reinterpret_cast<const char16_t*>(m_strTitle.utf16()), m_strTitle.size()),
      m_procedure(conference.procedure), m_flags(conference.flags)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    // Only selection changes of the tab control act; every WM_NOTIFY answers 0.
    OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM lParam) -> LRESULT {
        const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
        if (notice != nullptr && notice->idFrom == IDC_TABS && notice->code == TCN_SELCHANGE)
            OnTabChange();
        return 0;
    });
}

CWndConfHost::~CWndConfHost()
{
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CWndConfHost::Open()
{
    // Create runs OnInitDialog, so the tab control exists before any page is added into it.
    if (!Create(IDD, nullptr))
        return FALSE;
    if ((m_flags & ZAQ_CONF_STATUS_PAGE) != 0) {
        m_pStatus = std::make_unique<CWndConfLog>();
        m_bHasStatus = AddPage(m_pStatus, QStringLiteral("Status"));
    }
    if ((m_flags & ZAQ_CONF_CHAT_PAGE) != 0) {
        m_pChat = std::make_unique<CWndConfChat>(*this);
        m_bHasChat = AddPage(m_pChat, QStringLiteral("Chat"));
    }
    // Trace with both pages: the status page becomes tab 0, selected and shown; the chat page
    // becomes tab 1 and is shown while the status page is hidden; the selection is then moved to
    // tab 1 to match.
    if (m_bHasStatus && m_bHasChat) {
        m_tabs.SetCurSel(1);
        ShowPage(1);
    }
    CRect client;
    GetClientRect(&client);
    // The earlier OnSize calls came before the pages existed; this one fits the tab control and
    // the current page.
    OnSize(0, client.Width(), client.Height());
    ShowWindow(SW_SHOW);
    return TRUE;
}

// A page that cannot be made is not added; the services that need it then do nothing.
template <typename Page> bool CWndConfHost::AddPage(std::unique_ptr<Page>& page, const QString& caption)
{
    // A failed page is freed, and its flag stays false, so ChatPage or StatusPage returns null for
    // it.
    if (!page->Create(Page::IDD, &m_tabs)) {
        page.reset();
        return false;
    }
    const int index = m_tabs.GetItemCount();
    // The item data is only a pointer; ownership stays with the page's unique_ptr.
    m_tabs.InsertItem(index, caption, -1, reinterpret_cast<LPARAM>(page.get()));
    // Only the first page added selects itself; later pages are shown but leave the selection
    // alone.
    if (m_tabs.GetCurSel() < 0)
        m_tabs.SetCurSel(index);
    ShowPage(index);
    return true;
}

BOOL CWndConfHost::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tabs.Create(WS_CHILD | WS_VISIBLE, CRect(kTabInset, kTabInset, 100, 100), this, IDC_TABS);
    m_tabs.SetFont(GetFont(), FALSE);
    // Placement is restored only after the tab control exists, since the resize that follows lays
    // it out.
    MoveWindow(ReadPlacement(kX), ReadPlacement(kY), ReadPlacement(kW), ReadPlacement(kH));
    return TRUE;
}

// The page objects go with this object, not with its window: a page that reported a line may still be on the stack
// when the procedure destroys its conference.
void CWndConfHost::OnDestroy()
{
    // Only the page windows are destroyed; their objects stay alive, and the tab items holding
    // their pointers are removed next.
    if (m_pStatus != nullptr)
        m_pStatus->DestroyWindow();
    if (m_pChat != nullptr)
        m_pChat->DestroyWindow();
    m_tabs.DeleteAllItems();
    CRect window;
    // The outer window rectangle is saved so the next conference window opens at the same place
    // and size.
    GetWindowRect(&window);
    StorePlacement(kX, window.left);
    StorePlacement(kY, window.top);
    StorePlacement(kW, window.Width());
    StorePlacement(kH, window.Height());
    CDialog::OnDestroy();
}

void CWndConfHost::ShowPage(int index)
{
    TCITEM item{};
    item.mask = TCIF_PARAM;
    // The item read here belongs to the previous page; when there is none, nothing is hidden.
    if (m_nCurrentPage >= 0 && m_tabs.GetItem(m_nCurrentPage, &item))
        reinterpret_cast<CWnd*>(item.lParam)->ShowWindow(SW_HIDE);
    m_nCurrentPage = index;
    // The index is recorded even when no tab has it, such as -1 from GetCurSel with no selection,
    // and then nothing is shown.
    if (!m_tabs.GetItem(index, &item))
        return;
    CRect display;
    m_tabs.GetClientRect(&display);
    // AdjustRect with FALSE shrinks the tab control's client area to the display area below the
    // tabs, in the tab control's coordinates, where its child pages live.
    m_tabs.AdjustRect(FALSE, &display);
    auto* page = reinterpret_cast<CWnd*>(item.lParam);
    page->MoveWindow(&display);
    page->ShowWindow(SW_SHOW);
}

void CWndConfHost::OnTabChange()
{
    ShowPage(m_tabs.GetCurSel());
}

void CWndConfHost::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_tabs.GetSafeHwnd() == nullptr)
        return;
    m_tabs.MoveWindow(kTabInset, kTabInset, cx - 2 * kTabInset, cy - 2 * kTabInset);
    // Showing the current page again fits it to the resized display area.
    if (m_nCurrentPage >= 0)
        ShowPage(m_nCurrentPage);
}

void CWndConfHost::SetTitle(const QString& title)
{
    SetWindowText(title);
}

void CWndConfHost::AddMessage(const zaqConfMessage& line)
{
    // The window is shown without taking focus so an incoming line does not pull the user away;
    // the attribute is reset so later shows activate as usual.
    if (!IsWindowVisible()) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        ShowWindow(SW_SHOW);
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    // SendMessage is synchronous, so the pointer to the line stays valid for the chat page's
    // handler.
    if ((line.target == zaqConfTargetChat || line.target == zaqConfTargetPrivate) && ChatPage() != nullptr)
        ChatPage()->SendMessage(RegisterWindowMessage(QStringLiteral("_AddMessage_")), reinterpret_cast<WPARAM>(&line),
                                0);
    else if (line.target == zaqConfTargetStatus && StatusPage() != nullptr)
        StatusPage()->AddLine(line);
}

std::optional<intptr_t> CWndConfHost::CallProcedure(int32_t event, void* data)
{
    // The procedure may be gone after ForgetProcedureOf, and then no event is reported.
    if (m_procedure == nullptr)
        return std::nullopt;
    const QPoint cursor = QCursor::pos();
    zaqConfEvent record{};
    record.size = sizeof(zaqConfEvent);
    record.title = m_title16.c_str();
    record.event = event;
    record.conference = this;
    record.cursorPosition[0] = cursor.x();
    record.cursorPosition[1] = cursor.y();
    // The count goes up before the call and down after it even when the procedure throws, so
    // InProcedure is true exactly while calls are running, nested ones included.
    ++m_nProcedureCalls;
    std::optional<intptr_t> result;
    try {
        result = m_procedure(&record, data);
    } catch (const std::exception& error) {
        CLogSink::WriteLog(kTag, QStringLiteral("Conference procedure failed: %1").arg(QString::fromUtf8(error.what())),
                           0);
    } catch (...) {
        CLogSink::WriteLog(kTag, QStringLiteral("Conference procedure failed"), 0);
    }
    // The object still exists here even when the manager destroyed the conference during the call,
    // since it leaves the deletion to the event loop while the count is above zero.
    --m_nProcedureCalls;
    return result;
}

bool CWndConfHost::SendLine(const QString& text)
{
    // The UTF-16 copy lives until the end of this method, so message.text stays valid while the
    // procedure runs.
    const std::u16string line(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.text = line.c_str();
    const std::optional<intptr_t> answer = CallProcedure(zaqConfSend, &message);
    // An empty answer (no procedure, or it threw) compares unequal to 0 and counts as refused; a
    // conference destroyed during the call also reports false.
    return !m_bDestroyed && answer == 0;
}

void CWndConfHost::ReportClose(int result)
{
    // The procedure hears of the close first; when it destroyed the conference meanwhile, the
    // dialog is left alone.
    CallProcedure(zaqConfClosed, nullptr);
    if (!m_bDestroyed)
        EndDialog(result);
}

void CWndConfHost::OnOK()
{
    ReportClose(IDOK);
}

void CWndConfHost::OnCancel()
{
    ReportClose(IDCANCEL);
}

void CWndConfHost::ForgetProcedureOf(const void* module)
{
    // The procedure's code address is mapped to the module holding it and compared with the module
    // being released.
    if (m_procedure != nullptr && ModuleFromAddress(reinterpret_cast<const void*>(m_procedure)) == module)
        m_procedure = nullptr;
}
