/*
 * Dialog showing received single messages one at a time from a queue. AddMessage archives each
 * incoming message, turns it into a display entry and appends it; the front entry fills the
 * read-only fields, and Next drops it to show the following one. The Next button counts the
 * messages waiting behind the shown one. Reply asks the host for a send window to the front
 * sender, and closing either way clears the queue.
 */
#include "WndMessageRecv.h"

#include "MessageArchiving.h"
#include "ProtocolManager.h"
#include "SendWindowHost.h"

#include "Button.h"
#include "Resources.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 340;
constexpr int kMargin = 8;
constexpr int kLabelWidth = 52;
constexpr int kRowHeight = 22;
constexpr int kRowStep = 26;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 24;

const QString kNextText = QStringLiteral("Następna");

// A read-only field with its label, in the given row.
void AddField(std::vector<TemplateControl>& controls, const QString& label, UINT id, int row)
{
    // Rows are 26 apart with 22-high fields, so row 3 starts at 8 + 3 * 26 = 86.
    const int top = kMargin + row * kRowStep;
    controls.push_back({0, ControlClass::Label, label, QRect(kMargin, top, kLabelWidth, kRowHeight)});
    controls.push_back({id,
                        ControlClass::LineEdit,
                        {},
                        QRect(kMargin + kLabelWidth, top, kWidth - 2 * kMargin - kLabelWidth, kRowHeight),
                        ES_READONLY});
}

std::vector<TemplateControl> Controls()
{
    using enum ControlClass;
    std::vector<TemplateControl> controls;
    AddField(controls, QStringLiteral("Od:"), CWndMessageRecv::IDC_SENDER, 0);
    AddField(controls, QStringLiteral("Temat:"), CWndMessageRecv::IDC_SUBJECT, 1);
    AddField(controls, QStringLiteral("Czas:"), CWndMessageRecv::IDC_TIME, 2);
    AddField(controls, QStringLiteral("Sieć:"), CWndMessageRecv::IDC_ACCOUNT, 3);
    // The text box starts at 112, below the four rows, and is 340 - 112 - 16 - 24 = 188 high,
    // leaving room for the button row.
    const int textTop = kMargin + 4 * kRowStep;
    // Buttons share one row at 308; Next sits at x 212, two buttons and margins from the right,
    // and Close at 316.
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    controls.insert(
        controls.end(),
        {
            {CWndMessageRecv::IDC_TEXT,
             TextEdit,
             {},
             QRect(kMargin, textTop, kWidth - 2 * kMargin, kHeight - textTop - 2 * kMargin - kButtonHeight),
             ES_READONLY},
            {CWndMessageRecv::IDC_REPLY, PushButton, QStringLiteral("&Odpisz..."),
             QRect(kMargin, buttonTop, kButtonWidth, kButtonHeight)},
            {CWndMessageRecv::IDC_NEXT, PushButton, QStringLiteral("&Następna"),
             QRect(kWidth - 2 * (kMargin + kButtonWidth), buttonTop, kButtonWidth, kButtonHeight)},
            {IDOK, PushButton, QStringLiteral("&Zamknij"),
             QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight), BS_DEFPUSHBUTTON},
        });
    return controls;
}

DialogTemplate Template()
{
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Otrzymane wiadomości"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = Controls()};
}

// The account's display text; an account that is gone is named by its network and net id.
QString AccountText(const QString& netClass, int32_t netId)
{
    // With no protocol manager or no such account the fallback is used, e.g. "X (#3)" for class X
    // and id 3.
    const CProtocolEntry* account = g_pProtocolManager != nullptr ? g_pProtocolManager->Find(netClass, netId) : nullptr;
    if (account != nullptr)
        return FromUtf16(account->displayName);
    return QStringLiteral("%1 (#%2)").arg(netClass).arg(netId);
}

} // namespace

CWndMessageRecv::CWndMessageRecv(ISendWindowHost* host, CWnd* parent) : CDialog(IDD, parent), m_pHost(host)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndMessageRecv::~CWndMessageRecv() = default;

BOOL CWndMessageRecv::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The controls exist only after the base initialisation, so the Next button is set up after
    // it.
    UpdateNextButton();
    return TRUE;
}

QString CWndMessageRecv::ControlText(UINT id) const
{
    // Reads whichever kind of widget holds the id; any other kind, or none, gives an empty string.
    const QWidget* control = GetDlgItem(id);
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(control))
        return text->toPlainText();
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return button->text();
    return {};
}

void CWndMessageRecv::AddMessage(const zaqMessage* message)
{
    if (message == nullptr)
        return;
    // Archived before queueing, so a message is stored even if the window is closed unread.
    Archive(*message);
    m_queue.push_back(MakeEntry(*message));
    // The front entry stays the earlier message when others were already waiting.
    ShowFirst();
    UpdateNextButton();
}

// Every single message is archived, whatever its flags.
void CWndMessageRecv::Archive(const zaqMessage& message)
{
    ArchiveSingleMessage(FromUtf16(message.contact.contactId), FromUtf16(message.contact.netClass),
                         FromUtf16(message.text), FromUtf16(message.subject), message.time, message.flags);
}

CWndMessageRecv::Entry CWndMessageRecv::MakeEntry(const zaqMessage& message)
{
    Entry entry;
    entry.subject = FromUtf16(message.subject);
    entry.timeText =
        QDateTime::fromSecsSinceEpoch(message.time).toLocalTime().toString(QStringLiteral("HH:mm:ss dd/MM/yyyy"));
    entry.text = FromUtf16(message.text);
    entry.netClass = FromUtf16(message.contact.netClass);
    entry.netId = message.contact.netId;
    // The account text is fixed when the message arrives, not when it is shown.
    entry.accountText = AccountText(entry.netClass, entry.netId);
    entry.sender.Assign(message.contact);
    return entry;
}

void CWndMessageRecv::ShowFirst()
{
    // An empty entry blanks every field when the queue is empty.
    const Entry empty;
    const Entry& first = m_queue.empty() ? empty : m_queue.front();
    const auto set = [this](UINT id, const QString& text) {
        QWidget* control = GetDlgItem(id);
        if (auto* line = qobject_cast<QLineEdit*>(control))
            line->setText(text);
        else if (auto* box = qobject_cast<QPlainTextEdit*>(control))
            box->setPlainText(text);
    };
    set(IDC_SUBJECT, first.subject);
    set(IDC_SENDER, first.sender.contactId);
    set(IDC_TIME, first.timeText);
    set(IDC_ACCOUNT, first.accountText);
    set(IDC_TEXT, first.text);
}

void CWndMessageRecv::UpdateNextButton()
{
    auto* next = qobject_cast<QPushButton*>(GetDlgItem(IDC_NEXT));
    if (next == nullptr)
        return;
    // With 3 queued the button reads "Następna (2)"; with 1 or 0 it is disabled and carries the
    // plain label.
    const bool more = m_queue.size() >= 2;
    next->setEnabled(more);
    next->setText(more ? QStringLiteral("Następna (%1)").arg(m_queue.size() - 1) : kNextText);
}

BOOL CWndMessageRecv::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Next and Reply are handled here; every other command, Close included, goes to the base
    // dialog.
    switch (LOWORD(wParam)) {
    case IDC_NEXT:
        OnNext();
        return TRUE;
    case IDC_REPLY:
        OnReply();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CWndMessageRecv::OnNext()
{
    // An empty queue is left as it is, so Next then just refreshes the blank fields.
    if (!m_queue.empty())
        m_queue.pop_front();
    ShowFirst();
    UpdateNextButton();
}

void CWndMessageRecv::OnReply()
{
    if (m_queue.empty() || m_pHost == nullptr)
        return;
    zaqContactId contact{};
    // The stored sender is copied into a local contact id that lives only for this call.
    m_queue.front().sender.AsContactId(contact);
    m_pHost->OpenSendWindow(&contact);
}

void CWndMessageRecv::OnOK()
{
    CloseAndForget();
}

void CWndMessageRecv::OnCancel()
{
    CloseAndForget();
}

void CWndMessageRecv::CloseAndForget()
{
    // Queued messages are dropped unseen; they were archived on arrival. OK and Cancel both end
    // with IDCANCEL.
    m_queue.clear();
    EndDialog(IDCANCEL);
}
