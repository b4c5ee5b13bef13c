/*
 * Builds the authorization-request dialog and sends its answers. The constructor registers the
 * dialog layout once, and the request list gets its columns when its controls are made. AddRequest
 * appends each new request both to m_requests and as a list row, so a row's index always matches
 * its request's index. OK and Cancel both go through AnswerAll. It works out every answer from the
 * row checkboxes, clears and hides the window, and then calls each account's authAnswer.
 */
#include "WndAuthorization.h"

#include "ProtocolManager.h"

#include "Button.h"
#include "ListCtrl.h"
#include "Resources.h"

#include <QCheckBox>

#include <algorithm>

namespace {

constexpr int kWidth = 370;
constexpr int kHeight = 290;
constexpr int kMargin = 8;
constexpr int kRowHeight = 20;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kContactColumnWidth = 180;
constexpr int kAccountColumnWidth = 150;

// The request list's columns, and its rows selected whole.
void PrepareRequestList(CWnd& window)
{
    // Column 0 shows the contact id and column 1 the account name that AddRequest fills in.
    auto* list = dynamic_cast<CListCtrl*>(window.GetDlgItem(CWndAuthorization::IDC_REQUESTS));
    list->InsertColumn(0, QStringLiteral("Kontakt"), LVCFMT_LEFT, kContactColumnWidth);
    list->InsertColumn(1, QStringLiteral("Konto"), LVCFMT_LEFT, kAccountColumnWidth);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
}

DialogTemplate Template()
{
    using enum ControlClass;
    // With the numbers above: inner width 370 - 16 = 354, button top 290 - 8 - 24 = 258, checkbox
    // top 258 - 8 - 20 = 230.
    const int inner = kWidth - 2 * kMargin;
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    const int boxTop = buttonTop - kMargin - kRowHeight;
    // The list starts at 8 + 20 + 4 = 32, below the label, and gets 230 - 8 - 32 = 190 of height,
    // ending one margin above the checkbox.
    const int listTop = kMargin + kRowHeight + 4;
    return {
        .size = QSize(kWidth, kHeight),
        .caption = QStringLiteral("Autoryzacja kontaktów..."),
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .createControls = PrepareRequestList,
        .controls = {
            {0, Label, QStringLiteral("Zaznaczone kontakty dostaną zezwolenie na subskrypcję:"),
             QRect(kMargin, kMargin, inner, kRowHeight)},
            {CWndAuthorization::IDC_REQUESTS,
             ListCtrl,
             {},
             QRect(kMargin, listTop, inner, boxTop - kMargin - listTop),
             WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS},
            {CWndAuthorization::IDC_ADD_TO_LIST, CheckBox, QStringLiteral("Dodaj do listy kontaktów"),
             QRect(kMargin, boxTop, inner, kRowHeight)},
            {IDOK, PushButton, QStringLiteral("OK"),
             QRect(kWidth - 2 * (kMargin + kButtonWidth), buttonTop, kButtonWidth, kButtonHeight), BS_DEFPUSHBUTTON},
            {IDCANCEL, PushButton, QStringLiteral("&Anuluj"),
             QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight)},
        }};
}

// A request is the same only when contact id, network class and network id all match.
bool SameRequest(const CContactRef& request, const zaqContactId& contact)
{
    return request.contactId == FromUtf16(contact.contactId) && request.netClass == FromUtf16(contact.netClass) &&
           request.netId == contact.netId;
}

} // namespace

CWndAuthorization::CWndAuthorization(CProtocolManager& protocols, CWnd* parent)
    : CDialog(IDD, parent), m_protocols(protocols)
{
    // The layout is registered under IDD only once, so later dialogs of this kind reuse it.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndAuthorization::~CWndAuthorization() = default;

CListCtrl* CWndAuthorization::Requests() const
{
    return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_REQUESTS));
}

QCheckBox* CWndAuthorization::AddToListBox() const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(IDC_ADD_TO_LIST));
}

BOOL CWndAuthorization::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

// Rows are told apart by contact id and account together: the same id on another account is another request, and
// the "Konto" column shows which.
int CWndAuthorization::AddRequest(const zaqContactId* contact)
{
    // A null contact is treated like one already listed: the answer is 1 and nothing is added.
    if (contact == nullptr)
        return 1;
    if (std::any_of(m_requests.begin(), m_requests.end(),
                    [contact](const CContactRef& request) { return SameRequest(request, *contact); }))
        return 1;
    CContactRef request;
    request.Assign(*contact);
    m_requests.push_back(request);
    CListCtrl* list = Requests();
    // The row is appended at the end, keeping row index equal to the request's index in
    // m_requests, which IsChecked and AnswerAll depend on.
    const int row = list->InsertItem(list->GetItemCount(), request.contactId);
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        // Each row gets a checkbox in column 0 that starts unchecked.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    const CProtocolEntry* account = m_protocols.Find(request.netClass, request.netId);
    // The account column stays empty when the account is not found or has no name.
    if (account != nullptr && account->accountName != nullptr && account->accountName[0] != 0)
        list->SetItemText(row, 1, QString::fromUtf16(account->accountName));
    return 0;
}

void CWndAuthorization::SetChecked(int row, bool checked)
{
    if (QTreeWidgetItem* item = Requests()->topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool CWndAuthorization::IsChecked(int row) const
{
    const QTreeWidgetItem* item = Requests()->topLevelItem(row);
    return item != nullptr && item->checkState(0) == Qt::Checked;
}

void CWndAuthorization::OnOK()
{
    AnswerAll(true);
}

void CWndAuthorization::OnCancel()
{
    AnswerAll(false);
}

void CWndAuthorization::AnswerAll(bool confirmed)
{
    // The option is read before the window is cleared.
    const bool addToList = AddToListBox()->isChecked();
    // An answer may bring a new request: answer the ones listed now and keep what arrives meanwhile.
    std::vector<CContactRef> requests;
    requests.swap(m_requests);
    std::vector<int32_t> answers;
    // The answers are collected while the rows still exist, because IsChecked reads the list row
    // with the same index as the request.
    for (int row = 0; row < static_cast<int>(requests.size()); ++row) {
        if (!confirmed)
            answers.push_back(zaqAuthCancelled);
        else if (IsChecked(row))
            answers.push_back(addToList ? zaqAuthGrantAndAdd : zaqAuthGrant);
        else
            answers.push_back(zaqAuthDeny);
    }
    // The rows are deleted before any account is called. A request that a callback adds during the
    // loop below therefore keeps its new row and its entry in m_requests.
    Requests()->DeleteAllItems();
    ShowWindow(SW_HIDE);
    for (size_t index = 0; index < requests.size(); ++index) {
        CContactRef& request = requests[index];
        const CProtocolEntry* account = m_protocols.Find(request.netClass, request.netId);
        // An account that has gone or gives no answer function is skipped; the other requests are
        // still answered.
        if (account == nullptr || account->authAnswer == nullptr)
            continue;
        zaqContactId contact{};
        request.AsContactId(contact);
        // The record goes out with its size field set to the size of zaqContactId.
        contact.size = sizeof(zaqContactId);
        account->authAnswer(&contact, answers[index]);
    }
}
