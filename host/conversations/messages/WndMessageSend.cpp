/*
 * Builds and runs the single-message send dialog. A registered template lays out the recipient,
 * subject and account fields, a lexical text editor and two buttons, and initialization fills the
 * account combo from the protocol manager. On send, OnOK takes the selected account, checks the
 * input, builds a zaqMessage whose string pointers borrow from local UTF-16 copies, and calls that
 * account's "<netClass>/<netId>/PFMessageSend" service through the function manager. Only a zero
 * answer archives the message and closes the window. Errors go through a replaceable message-box
 * callback, and OnDestroy posts a queued call so the host removes the window afterwards.
 */
#include "WndMessageSend.h"

#include "FunctionManager.h"
#include "MessageArchiving.h"
#include "ProtocolManager.h"
#include "SendWindowHost.h"
#include "UILexEdit.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"

#include "zaq/zaqMessage.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <string>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 320;
constexpr int kMargin = 8;
constexpr int kLabelWidth = 52;
constexpr int kRowHeight = 22;
constexpr int kRowStep = 26;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 24;
constexpr uint32_t kFlagsSent = 2;
constexpr int kSkipHiddenAccounts = 1;

const QString kCaption = QStringLiteral("Błąd");

// Left edge shared by every field, just right of the labels: 8 + 52 = 60. Each field runs to
// kWidth - kMargin, so it is 420 - 8 - 60 = 352 wide.
int FieldLeft()
{
    return kMargin + kLabelWidth;
}

// Rows are 26 apart from the top margin: row 0 at 8, row 1 at 34, row 2 at 60, and row 3, where
// the text editor starts, at 86.
int RowTop(int row)
{
    return kMargin + row * kRowStep;
}

// The fields, before the text in the tab order.
const TemplateControl kFields[] = {
    {0, ControlClass::Label, QStringLiteral("Do:"), QRect(kMargin, RowTop(0), kLabelWidth, kRowHeight)},
    {CWndMessageSend::IDC_RECIPIENT,
     ControlClass::LineEdit,
     {},
     QRect(FieldLeft(), RowTop(0), kWidth - kMargin - FieldLeft(), kRowHeight)},
    {0, ControlClass::Label, QStringLiteral("Temat:"), QRect(kMargin, RowTop(1), kLabelWidth, kRowHeight)},
    {CWndMessageSend::IDC_SUBJECT,
     ControlClass::LineEdit,
     {},
     QRect(FieldLeft(), RowTop(1), kWidth - kMargin - FieldLeft(), kRowHeight)},
    {0, ControlClass::Label, QStringLiteral("Sieć:"), QRect(kMargin, RowTop(2), kLabelWidth, kRowHeight)},
    {CWndMessageSend::IDC_ACCOUNT,
     ControlClass::ComboBox,
     {},
     QRect(FieldLeft(), RowTop(2), kWidth - kMargin - FieldLeft(), kRowHeight),
     WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT},
};

// The buttons, after the text in the tab order.
const TemplateControl kButtons[] = {
    {IDOK, ControlClass::PushButton, QStringLiteral("&Wyślij"),
     QRect(kWidth - 2 * (kMargin + kButtonWidth), kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight),
     BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlClass::PushButton, QStringLiteral("&Anuluj"),
     QRect(kWidth - kMargin - kButtonWidth, kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight)},
};

// Creation order is the tab order: fields, then text, then buttons. The editor's bottom edge is
// 320 - 16 - 24 = 280, which leaves a margin above the button row's top at 320 - 8 - 24 = 288.
void CreateControls(CWnd& window)
{
    CreateTemplateControls(window, kFields);
    const int textTop = RowTop(3);
    auto* text = new CUILexEdit;
    text->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                 RECT{kMargin, textTop, kWidth - kMargin, kHeight - 2 * kMargin - kButtonHeight}, &window,
                 CWndMessageSend::IDC_TEXT);
    CreateTemplateControls(window, kButtons);
}

DialogTemplate Template()
{
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Wyślij wiadomość..."),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls};
}

// Error maps to a critical icon and every other value to a warning. exec() blocks until the box is
// closed.
void ShowQtMessageBox(QWidget* parent, const QString& text, const QString& caption, CWndMessageSend::BoxIcon icon)
{
    QMessageBox box(icon == CWndMessageSend::BoxIcon::Error ? QMessageBox::Critical : QMessageBox::Warning, caption,
                    text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

// A null recipient leaves m_recipient default and sets m_bNoRecipient, which later decides focus
// and which accounts are offered. The default message box can be replaced through SetMessageBox,
// which the tests do before Create.
CWndMessageSend::CWndMessageSend(ISendWindowHost* host, const zaqContactId* recipient, CWnd* parent)
    : CDialog(IDD, parent), m_pHost(host), m_bNoRecipient(recipient == nullptr)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    if (recipient != nullptr)
        m_recipient.Assign(*recipient);
    m_messageBox = [this](const QString& text, const QString& caption, BoxIcon icon) {
        ShowQtMessageBox(this, text, caption, icon);
    };
}

CWndMessageSend::~CWndMessageSend() = default;

QLineEdit* CWndMessageSend::Recipient() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(IDC_RECIPIENT));
}

QLineEdit* CWndMessageSend::Subject() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(IDC_SUBJECT));
}

CComboBox* CWndMessageSend::Accounts() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_ACCOUNT));
}

CUILexEdit* CWndMessageSend::Text() const
{
    return dynamic_cast<CUILexEdit*>(GetDlgItem(IDC_TEXT));
}

// The editor is initialized before the accounts are filled. FALSE is returned on both paths
// because focus is set explicitly here: the recipient field when there is none, otherwise the
// text.
BOOL CWndMessageSend::OnInitDialog()
{
    CDialog::OnInitDialog();
    Text()->InitEditor();
    FillAccounts();
    if (m_bNoRecipient) {
        Recipient()->setFocus(Qt::OtherFocusReason);
        return FALSE;
    }
    QString shown = m_recipient.contactId;
    if (!m_recipient.resourceName.isEmpty())
        shown += u'/' + m_recipient.resourceName;
    Recipient()->setText(shown);
    Text()->Focus();
    return FALSE;
}

// With no protocol manager the combo stays empty, so OnOK later reports the odd-problem error.
// Without a recipient, every protocol except hidden ones is offered and the first is chosen. With
// a recipient, only accounts of its netClass are listed, and each item's data is an index into the
// protocol manager.
void CWndMessageSend::FillAccounts()
{
    CComboBox* accounts = Accounts();
    if (g_pProtocolManager == nullptr)
        return;
    if (m_bNoRecipient) {
        g_pProtocolManager->FillProtocolCombo(accounts, kSkipHiddenAccounts);
        accounts->SetCurSel(0);
        return;
    }
    g_pProtocolManager->FillAccountCombo(accounts, m_recipient.netClass);
    // Stops at the first account whose netId matches the recipient's. If none matches, no
    // selection is made here.
    for (int index = 0; index < accounts->GetCount(); ++index) {
        const CProtocolEntry* account = g_pProtocolManager->GetAt(static_cast<int>(accounts->GetItemData(index)));
        if (account != nullptr && account->netId == m_recipient.netId) {
            accounts->SetCurSel(index);
            return;
        }
    }
}

void CWndMessageSend::OnOK()
{
    // A negative selection (empty combo or nothing chosen) is checked before GetItemData is used.
    // The account check runs before the input checks, so a missing account is reported even with
    // empty text.
    const int selected = Accounts()->GetCurSel();
    const CProtocolEntry* account = selected >= 0 && g_pProtocolManager != nullptr
                                        ? g_pProtocolManager->GetAt(static_cast<int>(Accounts()->GetItemData(selected)))
                                        : nullptr;
    if (account == nullptr) {
        ShowError(QStringLiteral("Wystąpił dziwny problem, nie można kontynować."), BoxIcon::Error);
        return;
    }
    // For example, TLEN account 1 gives the service "TLEN/1/PFMessageSend".
    const QString netClass = FromUtf16(account->netClass);
    const std::u16string function =
        QStringLiteral("%1/%2/PFMessageSend").arg(netClass).arg(account->netId).toStdU16String();
    const QString text = Text()->GetText();
    const QString subject = Subject()->text();
    const QString recipient = Recipient()->text();
    if (RefuseInput(text, recipient))
        return;

    // The message holds only raw pointers into these locals, so they must stay alive through
    // CallService and the archive call below.
    const std::u16string recipient16 = recipient.toStdU16String();
    const std::u16string netClass16 = netClass.toStdU16String();
    const std::u16string subject16 = subject.toStdU16String();
    const std::u16string text16 = text.toStdU16String();
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = recipient16.c_str();
    message.contact.netClass = netClass16.c_str();
    message.contact.netId = account->netId;
    message.subject = subject16.c_str();
    message.text = text16.c_str();
    message.flags = kFlagsSent;
    // Seconds since the epoch. The same value is archived, so the sent and archived times agree.
    message.time = QDateTime::currentSecsSinceEpoch();
    // An account without the function cannot send: that is a failed send, not a sent message.
    if (g_pFunctionManager == nullptr || g_pFunctionManager->ServiceExists(function) == 0 ||
        g_pFunctionManager->CallService(function, reinterpret_cast<zaqWParam>(&message), 0) != 0) {
        ShowError(QStringLiteral("Wystąpił błąd sieciowy, proszę spróbować później."), BoxIcon::Warning);
        return;
    }
    // Archives only after a successful send. The recipient stored is the typed text, not
    // m_recipient. The tests show that a failed archive write still lets Close run.
    ArchiveSingleMessage(recipient, netClass, text, subject, message.time, kFlagsSent);
    Close();
}

// The text is checked first. A recipient of zero or one character is refused, so "x" fails just
// like "". Each refusal shows exactly one box.
bool CWndMessageSend::RefuseInput(const QString& text, const QString& recipient)
{
    if (text.isEmpty()) {
        ShowError(QStringLiteral("Nie wpisałeś wiadomości."), BoxIcon::Error);
        return true;
    }
    if (recipient.size() <= 1) {
        ShowError(QStringLiteral("Nie wpisałeś adresata wiadomości."), BoxIcon::Error);
        return true;
    }
    return false;
}

// With an empty callback the error is dropped silently, but the send is still refused.
void CWndMessageSend::ShowError(const QString& text, BoxIcon icon)
{
    if (m_messageBox)
        m_messageBox(text, kCaption, icon);
}

void CWndMessageSend::OnCancel()
{
    Close();
}

// Shared by a successful send and by cancel: EndDialog(IDCANCEL) and then DestroyWindow in both
// cases.
void CWndMessageSend::Close()
{
    EndDialog(IDCANCEL);
    DestroyWindow();
}

// With a null host nothing is posted. Because `this` is the context of the queued call, Qt drops
// the call if the window object is deleted before the event runs.
void CWndMessageSend::OnDestroy()
{
    CDialog::OnDestroy();
    if (m_pHost == nullptr)
        return;
    // The host deletes the window: that waits until the handler that destroyed it has returned.
    QMetaObject::invokeMethod(
        this, [this] { m_pHost->RemoveSendWindow(this); }, Qt::QueuedConnection);
}
