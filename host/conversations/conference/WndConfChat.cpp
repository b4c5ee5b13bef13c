/*
 * Builds the chat page of a conference from a template registered once per module: a plain label
 * that becomes the participant list, the chat input and a default send button, plus a view created
 * in OnInitDialog. Incoming lines reach the view through a registered window message, participants
 * are added or removed as top-level rows of the list, and typed text leaves through the owning
 * conference's SendLine. Enter in the input is intercepted in PreTranslateMessage and turned into
 * the send button's command, completion or a line break. OnSize keeps the view on the left, the
 * list on the right and the input with its button below, once all three controls have windows.
 */
#include "WndConfChat.h"

#include "ConfView.h"
#include "WndConfHost.h"

#include "GraphManager.h"
#include "UiSettings.h"

#include "System.h"

#include "InkwellControl.h"
#include "sys/Module.h"
#include "mortar/TextConvert.h"

#include <QLabel>
#include <QPushButton>

namespace {

using Sci = QsciScintillaBase;

constexpr int kWidth = 560;
constexpr int kHeight = 400;
constexpr int kInset = 4;
constexpr int kListWidth = 204;
// The view is the page width less this cut: 4 left inset, 4 between view and list, the 204-wide
// list and 4 right inset add up to 216, so the 560-wide template starts the view at 344.
constexpr int kViewWidthCut = 216;
constexpr int kInputHeight = 56;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 24;

// Creates the template's controls under the ids the page later uses: the label is subclassed into
// the participant list and the input into the chat editor by DoDataExchange, and the button is
// found again by OnSize.
void CreateControls(CWnd& page)
{
    auto* list = new QLabel(&page);
    CWnd::SetDlgCtrlID(list, CWndConfChat::IDC_LIST);
    auto* input = CInkwellControl::CreateForClass(QString::fromUtf16(CInkwellControl::kClassName), &page);
    CWnd::SetDlgCtrlID(input, CWndConfChat::IDC_INPUT);
    auto* send = new QPushButton(QStringLiteral("&Wyślij"), &page);
    send->setDefault(true);
    CWnd::SetDlgCtrlID(send, CWndConfChat::IDC_SEND);
}

// The template has WS_CHILD only, so the page starts hidden until the conference window shows it
// inside its tab.
DialogTemplate Template()
{
    return {.size = QSize(kWidth, kHeight),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls};
}

// GetKeyState sets the high bit of its result while the key is held down.
bool KeyDown(int virtualKey)
{
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

} // namespace

CWndConfChat::CWndConfChat(CWndConfHost& conference) : m_conference(conference)
{
    // The same message string gives the same id in the conference window, which sends lines with
    // it; a null wParam is ignored, and the line is only borrowed for the synchronous call.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    OnMessage(RegisterWindowMessage(QStringLiteral("_AddMessage_")), [this](WPARAM wParam, LPARAM) -> LRESULT {
        if (const auto* line = reinterpret_cast<const zaqConfMessage*>(wParam))
            AddLine(*line);
        return 0;
    });
}

CWndConfChat::~CWndConfChat() = default;

void CWndConfChat::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    // Subclassing only while the control has no window keeps a repeated data exchange from
    // subclassing the same item twice.
    if (m_list.GetSafeHwnd() == nullptr)
        m_list.SubclassDlgItem(IDC_LIST, this);
    if (m_input.GetSafeHwnd() == nullptr)
        m_input.SubclassDlgItem(IDC_INPUT, this);
}

BOOL CWndConfChat::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The starting rectangle does not last: the OnSize call at the end of this method places the
    // view with the other controls.
    m_view.Create(QString(), WS_CHILD | WS_VISIBLE, CRect(kInset, kInset, kWidth - kViewWidthCut, kHeight / 2), this,
                  IDC_VIEW);
    StartConfView(m_view);
    m_list.SetTextFont(8, false, false, g_UiSettings.font, g_UiSettings.antiAlias);
    // The input is the chat input control set up as a conversation's own, with its menu and keys; Enter sends
    // (PreTranslateMessage).
    m_input.InitEditor();
    CRect client;
    GetClientRect(&client);
    // OnSize ran during creation before the view existed and laid out nothing, so the first real
    // layout happens here.
    OnSize(0, client.Width(), client.Height());
    return TRUE;
}

void CWndConfChat::AddLine(const zaqConfMessage& line)
{
    AppendConfLine(m_view, ConfLineHtml(line));
}

CMyTreeNode* CWndConfChat::AddParticipant(const zaqConfContact& participant)
{
    // The hidden root row has the empty id: an empty id names no participant.
    const QString id = FromUtf16(participant.id);
    if (id.isEmpty())
        return nullptr;
    const QString name = FromUtf16(participant.name);
    m_list.setUpdatesEnabled(false);
    // An existing row keeps its place value and only changes its name; the list sorts by value and
    // name before every paint, so a rename can move the row.
    CMyTreeNode* row = m_list.FindRow(id);
    if (row != nullptr)
        row->displayName = name;
    else
        row = m_list.AddRow(id, QString(), name, participant.value);
    // The old icons are always dropped: a record with no image name, no image store, or a name the
    // store lacks leaves the row with no picture.
    row->ClearIcons();
    if (participant.image != nullptr && g_pGraphManager != nullptr) {
        const QString imageName = QString::fromUtf16(participant.image);
        if (const CxImage* picture = g_pGraphManager->GetImage(imageName))
            row->AddIcon(*picture, imageName);
    }
    m_list.setUpdatesEnabled(true);
    // FALSE asks for a repaint without erasing the background first.
    m_list.Invalidate(FALSE);
    return row;
}

int CWndConfChat::RemoveParticipant(const QString& id)
{
    // The empty-id check matters because FindRow would return the root, and removing the root
    // deletes every participant row.
    CMyTreeNode* row = id.isEmpty() ? nullptr : m_list.FindRow(id);
    if (row == nullptr)
        return 0;
    m_list.setUpdatesEnabled(false);
    m_list.RemoveRow(row, 1);
    m_list.setUpdatesEnabled(true);
    return 1;
}

void CWndConfChat::SendTyped()
{
    // When the conference refuses the line or is destroyed during the call, the input keeps the
    // text.
    if (m_conference.SendLine(m_input.GetText()))
        m_input.SetText(QString());
}

// Left empty so that Enter or Escape reaching the page never ends it; closing belongs to the
// conference window.
void CWndConfChat::OnOK() {}

void CWndConfChat::OnCancel() {}

// Enter in the input sends the line as the default button does; with Ctrl or Shift it breaks the line, and while the
// completion list shows it takes the completion. The dialog's own Enter handling would report OK to the page
// instead, and Enter passed on would reach the conference window and close it.
BOOL CWndConfChat::PreTranslateMessage(MSG* msg)
{
    // The key counts as in the input also when it targets a widget inside the input control.
    const auto* target = reinterpret_cast<QWidget*>(msg->hwnd);
    const bool inInput = target != nullptr && (target == &m_input || m_input.isAncestorOf(target));
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN || !inInput)
        return CDialog::PreTranslateMessage(msg);
    // An open completion list takes Enter before the modifier check and before sending.
    if (m_input.Send(Sci::SCI_AUTOCACTIVE) != 0)
        m_input.Send(Sci::SCI_AUTOCCOMPLETE);
    else if (KeyDown(VK_CONTROL) || KeyDown(VK_SHIFT))
        m_input.Send(Sci::SCI_NEWLINE);
    else
        SendMessage(WM_COMMAND, IDC_SEND);
    // TRUE stops the key here, so neither the dialog nor the conference window sees it.
    return TRUE;
}

BOOL CWndConfChat::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SEND) {
        SendTyped();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CWndConfChat::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // During creation OnSize runs before the view and the subclassed controls have windows; the
    // layout waits for all three.
    if (m_view.GetSafeHwnd() == nullptr || m_list.GetSafeHwnd() == nullptr || m_input.GetSafeHwnd() == nullptr)
        return;
    const int viewWidth = cx - kViewWidthCut;
    // For the 560 by 400 template: 400 - 16 - 56 - 24 = 304 for the view and list, the input from
    // 312 to 368, and the button from 372 to 396.
    const int viewHeight = cy - 4 * kInset - kInputHeight - kButtonHeight;
    m_view.MoveWindow(kInset, kInset, viewWidth, viewHeight);
    // The list's right edge sits at the right inset, the same height as the view.
    m_list.MoveWindow(cx - kInset - kListWidth, kInset, kListWidth, viewHeight);
    const int inputTop = 2 * kInset + viewHeight;
    m_input.MoveWindow(kInset, inputTop, cx - 2 * kInset, kInputHeight);
    if (QWidget* send = GetDlgItem(IDC_SEND))
        send->setGeometry(cx - kInset - kButtonWidth, inputTop + kInputHeight + kInset, kButtonWidth, kButtonHeight);
}
