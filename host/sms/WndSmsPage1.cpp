/*
 * Implements the send page of the SMS window: choosing a transport fills the profile combo with
 * that transport's profiles, the user types recipients and a message, and OnSend hands a copy of
 * everything to a CSmsSendThread. While it runs, the controls are disabled except cancel; the
 * thread's log lines, errors and finish come back as queued calls. The page owns the thread under
 * m_lock, destroys it when finished arrives, and then may close its parent through a one-shot
 * timer.
 */
#include "WndSmsPage1.h"

#include "ArchiveDatabase.h"
#include "SmsPrompts.h"
#include "SmsSendThread.h"
#include "SmsTransportManager.h"
#include "WndSmsPBook.h"

#include "Button.h"
#include "ComboBox.h"
#include "ListBox.h"
#include "Resources.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <ctime>

namespace {

constexpr int32_t kSentFlags = 2;
// Shorter ids, including the empty id OnTransportChosen leaves for a transport without profiles,
// block a send.
constexpr int kMinTransportIdLength = 3;

const QString kErrorCaption = QStringLiteral("Błąd");

// The controls that follow the page's state; "Automatyczny wybór bramki" and the second "..." are never enabled.
constexpr UINT kFollowingControls[] = {
    CWndSmsPage1::IDC_RECIPIENTS, CWndSmsPage1::IDC_ARCHIVE, CWndSmsPage1::IDC_CLOSE_AFTER, CWndSmsPage1::IDC_MESSAGE,
    CWndSmsPage1::IDC_TRANSPORT,  CWndSmsPage1::IDC_PROFILE, CWndSmsPage1::IDC_PHONE_BOOK};

DialogTemplate Template()
{
    using enum ControlClass;
    constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
    constexpr DWORD kPushButton = WS_TABSTOP | BS_PUSHBUTTON;
    constexpr DWORD kDropDownList = WS_TABSTOP | CBS_DROPDOWNLIST;
    // A child style, so the page is embedded in its parent window rather than shown alone.
    return {.size = QSize(400, 412),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {0, GroupBox, QStringLiteral("Adresat"), QRect(6, 4, 388, 50)},
                {CWndSmsPage1::IDC_RECIPIENTS, LineEdit, {}, QRect(14, 22, 330, 22)},
                {CWndSmsPage1::IDC_PHONE_BOOK, Button, QStringLiteral("..."), QRect(350, 22, 36, 22), kPushButton},
                {CWndSmsPage1::IDC_AUTO_TRANSPORT, Button, QStringLiteral("Automatyczny wybór bramki"),
                 QRect(14, 60, 200, 20), kCheck},
                {CWndSmsPage1::IDC_TRANSPORT, ComboBox, {}, QRect(14, 82, 180, 22), kDropDownList},
                {CWndSmsPage1::IDC_PROFILE, ComboBox, {}, QRect(200, 82, 144, 22), kDropDownList},
                {CWndSmsPage1::IDC_MORE, Button, QStringLiteral("..."), QRect(350, 82, 36, 22), kPushButton},
                {0, GroupBox, QStringLiteral("Wiadomość"), QRect(6, 110, 388, 130)},
                {CWndSmsPage1::IDC_MESSAGE, TextEdit, {}, QRect(14, 128, 372, 104)},
                {CWndSmsPage1::IDC_CLOSE_AFTER, Button, QStringLiteral("Zamknij okno po wysłaniu"),
                 QRect(14, 246, 200, 20), kCheck},
                {CWndSmsPage1::IDC_ARCHIVE, Button, QStringLiteral("Zapisz wiadomość w archiwum"),
                 QRect(14, 266, 220, 20), kCheck},
                {CWndSmsPage1::IDC_LOG, ListBox, {}, QRect(6, 292, 388, 80), WS_VSCROLL},
                {IDOK, Button, QStringLiteral("&Wyślij"), QRect(224, 380, 80, 26), kPushButton},
                {IDCANCEL, Button, QStringLiteral("&Anuluj"), QRect(314, 380, 80, 26), kPushButton},
            }};
}

CSmsTransportManager* Registry()
{
    // May be null; every caller checks.
    return g_pSmsTransportManager;
}

void ArchiveSentSms(const QString& number, const QString& text)
{
    // Runs on the sending thread; with no archive the message is dropped. The time is the current
    // time as std::time returns it.
    if (g_pArchive != nullptr)
        g_pArchive->WriteSms(number, text, QString(), kSentFlags, static_cast<int64_t>(std::time(nullptr)));
}

} // namespace

CWndSmsPage1::CWndSmsPage1(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

// The thread reports to this page: it is ended and waited for before the page goes.
CWndSmsPage1::~CWndSmsPage1()
{
    m_pSendThread.reset();
}

QLineEdit* CWndSmsPage1::Recipients() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(IDC_RECIPIENTS));
}

QPlainTextEdit* CWndSmsPage1::Message() const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_MESSAGE));
}

CComboBox* CWndSmsPage1::TransportList() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_TRANSPORT));
}

CComboBox* CWndSmsPage1::ProfileList() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_PROFILE));
}

CListBox* CWndSmsPage1::Log() const
{
    return dynamic_cast<CListBox*>(CWnd::FromHandle(GetDlgItem(IDC_LOG)));
}

void CWndSmsPage1::SetRecipients(const QString& text)
{
    Recipients()->setText(text);
}

bool CWndSmsPage1::IsSending() const
{
    // Guarded because the thread pointer is replaced under m_lock in OnSend and OnSendFinished.
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_pSendThread != nullptr;
}

void CWndSmsPage1::EndSend()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Only asks the thread to stop; the pointer stays until the finished call arrives.
    if (m_pSendThread != nullptr)
        m_pSendThread->End();
}

BOOL CWndSmsPage1::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillTransports();
    // Selecting the first transport fills the profile combo right away.
    if (TransportList()->GetCount() > 0) {
        TransportList()->SetCurSel(0);
        OnTransportChosen();
    }
    for (const UINT id : {IDC_CLOSE_AFTER, IDC_ARCHIVE})
        CWnd::FromHandle(GetDlgItem(id))->SendMessage(BM_SETCHECK, BST_CHECKED);
    EnableControls(true);
    Message()->setFocus();
    // FALSE since focus was set to the message box here.
    return FALSE;
}

void CWndSmsPage1::FillTransports()
{
    CComboBox* transports = TransportList();
    transports->ResetContent();
    const CSmsTransportManager* registry = Registry();
    // Combo positions follow the registry's transport order, which OnTransportChosen uses to map
    // the selection back.
    for (int index = 0; registry != nullptr && index < registry->TransportCount(); ++index)
        transports->AddString(registry->GetTransport(index).name);
}

void CWndSmsPage1::OnTransportChosen()
{
    CComboBox* profiles = ProfileList();
    profiles->ResetContent();
    m_strTransportId.clear();
    const CSmsTransportManager* registry = Registry();
    const int selected = TransportList()->GetCurSel();
    // Example: a transport whose profiles sit at registry indexes 2 and 5 gives combo items 0 and
    // 1 with data 2 and 5.
    if (registry != nullptr && selected >= 0 && selected < registry->TransportCount()) {
        const QString id = registry->GetTransport(selected).id;
        for (int index = 0; index < registry->GetProfileCount(); ++index) {
            if (registry->GetProfile(index).transportId != id)
                continue;
            const int item = profiles->AddString(registry->GetProfile(index).name);
            profiles->SetItemData(item, static_cast<DWORD_PTR>(index));
        }
        // The id is kept only when the transport has a profile, so OnSend refuses a transport
        // without one.
        if (profiles->GetCount() > 0)
            m_strTransportId = id;
    }
    if (profiles->GetCount() > 0)
        profiles->SetCurSel(0);
}

void CWndSmsPage1::EnableControls(bool enable)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    for (const UINT id : kFollowingControls)
        EnableDlgItem(*this, id, enable);
    EnableDlgItem(*this, IDC_AUTO_TRANSPORT, false);
    EnableDlgItem(*this, IDC_MORE, false);
    // "&Anuluj" stays usable during a send: it ends the retries of a transport that keeps asking for them.
    EnableDlgItem(*this, IDCANCEL, true);
    const CSmsTransportManager* registry = Registry();
    // Without a registry, transport or profile, Send stays disabled even when enable is true, and
    // the log gets a line on every call.
    const bool nothingToSendWith =
        registry == nullptr || registry->TransportCount() == 0 || registry->GetProfileCount() == 0;
    EnableDlgItem(*this, IDOK, enable && !nothingToSendWith);
    if (nothingToSendWith)
        AddLogLine(QStringLiteral("Brak zainstalowanych transportów."), false);
}

void CWndSmsPage1::AddLogLine(const QString& text, bool append)
{
    CListBox* log = Log();
    const int last = log->GetCount() - 1;
    // Append joins the text to the last line: "abc" then "def" appended gives one line "abcdef";
    // on an empty log it starts a new line.
    if (append && last >= 0) {
        QString line;
        log->GetText(last, line);
        log->DeleteString(static_cast<UINT>(last));
        log->SetCurSel(log->AddString(line + text));
        return;
    }
    log->SetCurSel(log->AddString(text));
}

QString CWndSmsPage1::ChosenProfileConfig() const
{
    const int item = ProfileList()->GetCurSel();
    // Item data maps the combo entry back to the registry's profile index; an index out of range
    // answers an empty config.
    const int index = item >= 0 ? static_cast<int>(ProfileList()->GetItemData(item)) : -1;
    const CSmsTransportManager* registry = Registry();
    if (registry == nullptr || index < 0 || index >= registry->GetProfileCount())
        return {};
    return registry->GetProfile(index).config;
}

void CWndSmsPage1::OnSend()
{
    const QString recipients = Recipients()->text();
    const QString text = Message()->toPlainText();
    // Checks run in this order; only the empty fields and a send already under way tell the user,
    // the others return silently.
    if (recipients.isEmpty()) {
        GetSmsPrompts().balloon(Recipients(), QStringLiteral("Nie wpisałeś numeru telefonu!"));
        return;
    }
    if (text.isEmpty()) {
        GetSmsPrompts().balloon(Message(), QStringLiteral("Nie wpisałeś wiadomości!"));
        return;
    }
    if (ProfileList()->GetCurSel() < 0 || m_strTransportId.size() < kMinTransportIdLength)
        return;
    if (IsSending()) {
        GetSmsPrompts().messageBox(
            this,
            QStringLiteral("Wystąpił wewnętrzny błąd, hThread nie ma odpowiedniej wartości, nie można kontynuować."),
            kErrorCaption, QMessageBox::Critical);
        return;
    }
    // Looked up again, since the transport may have gone since the combo was filled; the request
    // takes a copy.
    const CSmsTransportEntry* transport = Registry() != nullptr ? Registry()->FindTransport(m_strTransportId) : nullptr;
    if (transport == nullptr)
        return;

    SmsSendRequest request;
    request.recipients = recipients;
    request.text = text;
    request.transport = *transport;
    request.config = ChosenProfileConfig();
    request.archive = IsDlgButtonChecked(*this, IDC_ARCHIVE) == BST_CHECKED;
    SmsSendEvents events;
    // The handlers capture this; the destructor destroys the thread first, and each handler runs
    // on this page's thread.
    events.log = [this](const QString& line, bool append) { AddLogLine(line, append); };
    events.error = [this](const QString& message) {
        GetSmsPrompts().messageBox(this, message, kErrorCaption, QMessageBox::Critical);
    };
    events.finished = [this](int result) { OnSendFinished(result); };
    EnableControls(false);
    auto thread = std::make_unique<CSmsSendThread>(std::move(request), this, std::move(events), ArchiveSentSms);
    CSmsSendThread* started = thread.get();
    {
        // Stored under m_lock before Start, so IsSending and EndSend already see the send when its
        // thread runs.
        const std::lock_guard<std::mutex> guard(m_lock);
        m_pSendThread = std::move(thread);
    }
    started->Start();
}

void CWndSmsPage1::OnSendFinished(int result)
{
    std::unique_ptr<CSmsSendThread> ended;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Taken out under m_lock and destroyed outside it, so the join in the destructor does not
        // hold m_lock; the thread posts finished last, so the join is short.
        ended = std::move(m_pSendThread);
    }
    ended.reset();
    EnableControls(true);
    // Only answer 0 starts the close timer.
    if (result == 0)
        SetTimer(kCloseTimer, kCloseTimerMs);
    if (onSendEnded)
        onSendEnded();
}

void CWndSmsPage1::OnTimer(UINT_PTR id)
{
    if (id != kCloseTimer) {
        CDialog::OnTimer(id);
        return;
    }
    KillTimer(kCloseTimer);
    // The box is read when the timer fires, so unchecking it during the delay keeps the window
    // open.
    if (IsDlgButtonChecked(*this, IDC_CLOSE_AFTER) == BST_CHECKED && GetParent() != nullptr)
        GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void CWndSmsPage1::OnPhoneBook()
{
    CWndSmsPBook phoneBook(this);
    // The chosen phones replace the recipients text rather than adding to it.
    if (phoneBook.DoModal() == IDOK)
        SetRecipients(phoneBook.m_strResult);
}

void CWndSmsPage1::OnOK()
{
    // OK sends instead of closing the page.
    OnSend();
}

void CWndSmsPage1::OnCancel()
{
    // Cancel is forwarded to the parent instead of closing the page itself.
    if (GetParent() != nullptr)
        GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

BOOL CWndSmsPage1::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only these two notifications are handled here; the rest go to CDialog.
    if (LOWORD(wParam) == IDC_TRANSPORT && HIWORD(wParam) == CBN_SELCHANGE) {
        OnTransportChosen();
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_PHONE_BOOK && HIWORD(wParam) == BN_CLICKED) {
        OnPhoneBook();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
