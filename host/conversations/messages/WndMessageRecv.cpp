#include "WndMessageRecv.h"

#include "MessageArchiving.h"
#include "ProtocolManager.h"
#include "SendWindowHost.h"

#include "sys/Module.h"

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

void AddField(CWnd& window, const QString& label, UINT id, int row)
{
    const int top = kMargin + row * kRowStep;
    auto* caption = new QLabel(label, &window);
    caption->setGeometry(kMargin, top, kLabelWidth, kRowHeight);
    auto* field = new QLineEdit(&window);
    field->setReadOnly(true);
    field->setGeometry(kMargin + kLabelWidth, top, kWidth - 2 * kMargin - kLabelWidth, kRowHeight);
    CWnd::SetDlgCtrlID(field, id);
}

QPushButton* AddButton(CWnd& window, const QString& text, UINT id, int left)
{
    auto* button = new QPushButton(text, &window);
    button->setGeometry(left, kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
    CWnd::SetDlgCtrlID(button, id);
    return button;
}

void CreateControls(CWnd& window)
{
    AddField(window, QStringLiteral("Od:"), CWndMessageRecv::IDC_SENDER, 0);
    AddField(window, QStringLiteral("Temat:"), CWndMessageRecv::IDC_SUBJECT, 1);
    AddField(window, QStringLiteral("Czas:"), CWndMessageRecv::IDC_TIME, 2);
    AddField(window, QStringLiteral("Sieć:"), CWndMessageRecv::IDC_ACCOUNT, 3);
    auto* text = new QPlainTextEdit(&window);
    text->setReadOnly(true);
    const int textTop = kMargin + 4 * kRowStep;
    text->setGeometry(kMargin, textTop, kWidth - 2 * kMargin, kHeight - textTop - 2 * kMargin - kButtonHeight);
    CWnd::SetDlgCtrlID(text, CWndMessageRecv::IDC_TEXT);
    AddButton(window, QStringLiteral("&Odpisz..."), CWndMessageRecv::IDC_REPLY, kMargin);
    AddButton(window, QStringLiteral("&Następna"), CWndMessageRecv::IDC_NEXT, kWidth - 2 * (kMargin + kButtonWidth));
    AddButton(window, QStringLiteral("&Zamknij"), IDOK, kWidth - kMargin - kButtonWidth)->setDefault(true);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Otrzymane wiadomości");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)),
                               CWndMessageRecv::IDD, dialog);
        return true;
    }();
}

// The account's display text; an account that is gone is named by its network and net id.
QString AccountText(const QString& netClass, int32_t netId)
{
    const CProtocolEntry* account = g_pProtocolManager != nullptr ? g_pProtocolManager->Find(netClass, netId) : nullptr;
    if (account != nullptr)
        return FromUtf16(account->displayName);
    return QStringLiteral("%1 (#%2)").arg(netClass).arg(netId);
}

} // namespace

CWndMessageRecv::CWndMessageRecv(ISendWindowHost* host, CWnd* parent) : CDialog(IDD, parent), m_pHost(host)
{
    RegisterTemplate();
}

CWndMessageRecv::~CWndMessageRecv() = default;

BOOL CWndMessageRecv::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateNextButton();
    return TRUE;
}

QString CWndMessageRecv::ControlText(UINT id) const
{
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
    Archive(*message);
    m_queue.push_back(MakeEntry(*message));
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
    entry.accountText = AccountText(entry.netClass, entry.netId);
    entry.sender.Assign(message.contact);
    return entry;
}

void CWndMessageRecv::ShowFirst()
{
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
    const bool more = m_queue.size() >= 2;
    next->setEnabled(more);
    next->setText(more ? QStringLiteral("Następna (%1)").arg(m_queue.size() - 1) : kNextText);
}

BOOL CWndMessageRecv::OnCommand(WPARAM wParam, LPARAM lParam)
{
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
    m_queue.clear();
    EndDialog(IDCANCEL);
}
