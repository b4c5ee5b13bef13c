/*
 * Runs the protocol console dialog. It builds its controls from a template, keeps the chosen
 * account's net class and id, and appends one formatted block to the browser view for each watched
 * packet. PostPacket always goes through the registered "_AddMessage_" message, carrying the raw
 * pointers in wParam and lParam. From another thread it blocks until the window thread has run the
 * handler. DoDataExchange must set the control pointers before OnInitDialog uses them, and
 * ApplyChoice refreshes the watched account on each combo change. The view's context menu arrives
 * as a control-site message and copies through WM_COMMAND.
 */
#include "WndProtoConsole.h"

#include "ProtoConsoleFormat.h"
#include "ComboBox.h"
#include "ProtocolManager.h"
#include "WebBrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QThread>

namespace {

// The label has no command id of its own; OnSize finds it by this one.
constexpr UINT kLabelId = 0xFFFF;
constexpr int kMargin = 10;
constexpr int kRowHeight = 24;
constexpr int kLabelWidth = 60;
constexpr int kComboWidth = 220;
constexpr int kCheckWidth = 100;
constexpr int kButtonWidth = 90;
constexpr int kButtonGap = 8;
// Passed as the vertical scroll position so that the view goes to the end of its document.
constexpr int kScrollToEnd = 0x0FFFFFFF;

// Written by ClearView. Its title "a" is what the view test reads to see that the console was
// emptied.
const QString kEmptyPage =
    QStringLiteral("<html><head><title>a</title></head><body style=\"margin: 0px;\"><body></html>");

// Registering the same name again returns the same id, so the handler and every sender agree on
// one message number.
UINT AddMessage()
{
    return RegisterWindowMessage(QStringLiteral("_AddMessage_"));
}

// Placed by OnSize; the view comes before them in the tab order.
const TemplateControl kControls[] = {
    {IDOK, ControlClass::PushButton, QStringLiteral("&Zamknij"), QRect()},
    {CWndProtoConsole::IDC_CLEAR, ControlClass::PushButton, QStringLiteral("&Wyczyść"), QRect()},
    {CWndProtoConsole::IDC_ENABLED, ControlClass::CheckBox, QStringLiteral("Włą&czona"), QRect()},
    {CWndProtoConsole::IDC_BIN, ControlClass::CheckBox, QStringLiteral("BIN"), QRect()},
    {kLabelId, ControlClass::Label, QStringLiteral("Protokół:"), QRect()},
    {CWndProtoConsole::IDC_PROTOCOL, ControlClass::ComboBox, {}, QRect(), CBS_DROPDOWNLIST},
};

void CreateControls(CWnd& window)
{
    // Created with a zero rectangle; OnSize gives it its size.
    auto* browser = new CWebBrowser;
    browser->Create(QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &window, CWndProtoConsole::IDC_BROWSER);
    CreateTemplateControls(window, kControls);
}

DialogTemplate Template()
{
    return {.size = QSize(569, 548),
            .caption = QStringLiteral("Protocol console"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls};
}

} // namespace

CWndProtoConsole::CWndProtoConsole(CProtocolManager* protocols) : CDialog(IDD), m_pProtocols(protocols)
{
    // Registered once per module, so each further console reuses the same template.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    OnMessage(AddMessage(), [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        // wParam and lParam carry the pointers handed to PostPacket; they are read only during
        // this call.
        const auto* packet = reinterpret_cast<const zaqRawPacket*>(wParam);
        const auto* event = reinterpret_cast<const zaqProtocolEvent*>(lParam);
        if (packet != nullptr && event != nullptr)
            AppendPacket(*packet, *event);
        return 0;
    });
    // Requests from the browser's control site, such as its context menu, come through this
    // message.
    OnMessage(RegisterWindowMessage(QString::fromUtf16(kControlSiteMessage)),
              [this](WPARAM kind, LPARAM request) { return OnControlSite(kind, request); });
}

CWndProtoConsole::~CWndProtoConsole() = default;

BOOL CWndProtoConsole::Create(CWnd* parent)
{
    return CDialog::Create(IDD, parent);
}

void CWndProtoConsole::PostPacket(const zaqRawPacket* packet, const zaqProtocolEvent* event)
{
    const auto wParam = reinterpret_cast<WPARAM>(packet);
    const auto lParam = reinterpret_cast<LPARAM>(event);
    // On the window's own thread the message is sent directly, since a blocking queued call to the
    // same thread would deadlock.
    if (QThread::currentThread() == thread()) {
        SendMessage(AddMessage(), wParam, lParam);
        return;
    }
    // BlockingQueuedConnection makes the caller wait until the handler returns. The caller's
    // packet and event therefore outlive their use, even when they sit on its stack.
    QMetaObject::invokeMethod(
        this, [this, wParam, lParam] { SendMessage(AddMessage(), wParam, lParam); }, Qt::BlockingQueuedConnection);
}

void CWndProtoConsole::AppendPacket(const zaqRawPacket& packet, const zaqProtocolEvent& event)
{
    // Until DoDataExchange has run the controls are unknown, and packets are dropped.
    if (m_pEnabled == nullptr || m_pBrowser == nullptr)
        return;
    // The check box is read for each packet, so ticking it takes effect at once, whether the
    // window is shown or hidden.
    if (!ProtoConsoleFormat::IsWatched(event, m_pEnabled->isChecked(), m_strNetClass, m_nNetId))
        return;
    // BIN forces the hexadecimal dump even for text packets.
    const std::optional<QString> block = ProtoConsoleFormat::PacketBlock(packet, event.type, m_pBin->isChecked());
    CHtmlDocument* document = m_pBrowser->GetDocument();
    if (!block || document == nullptr)
        return;
    // Each block goes at the end of the body, and the view then scrolls to show it.
    document->InsertAdjacentHtmlInBody(QStringLiteral("beforeEnd"), *block);
    document->ScrollTo(0, kScrollToEnd);
}

void CWndProtoConsole::ClearView()
{
    if (m_pBrowser == nullptr)
        return;
    // Navigating to about:blank and then writing kEmptyPage drops every block in the view.
    m_pBrowser->Navigate(QStringLiteral("about:blank"));
    m_pBrowser->Refresh();
    if (CHtmlDocument* document = m_pBrowser->GetDocument())
        document->Write(kEmptyPage);
}

void CWndProtoConsole::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    // Controls are looked up by id. A control of another type yields a null pointer through the
    // cast.
    m_pBrowser = dynamic_cast<CWebBrowser*>(GetDlgItem(IDC_BROWSER));
    m_pProtocol = dynamic_cast<CComboBox*>(GetDlgItem(IDC_PROTOCOL));
    m_pEnabled = qobject_cast<QCheckBox*>(GetDlgItem(IDC_ENABLED));
    m_pBin = qobject_cast<QCheckBox*>(GetDlgItem(IDC_BIN));
}

BOOL CWndProtoConsole::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Recording starts off, so no packet shows until the user ticks the box.
    m_pEnabled->setChecked(false);
    m_pBin->setChecked(false);
    ClearView();
    if (m_pProtocols != nullptr)
        m_pProtocols->FillProtocolCombo(m_pProtocol, 1);
    // The list is sorted by name, as the drop-down list keeps its items.
    m_pProtocol->model()->sort(0);
    // Connected before the first selection, so setting index 0 already applies the choice. The
    // later ApplyChoice call covers an empty list, where no index change fires and the id stays 0.
    QObject::connect(m_pProtocol, &QComboBox::currentIndexChanged, this, [this] { ApplyChoice(); });
    if (m_pProtocol->count() > 0)
        m_pProtocol->setCurrentIndex(0);
    ApplyChoice();
    return TRUE;
}

BOOL CWndProtoConsole::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the low word holds the command id. Any other id, IDOK included, goes to the dialog's
    // own handling.
    switch (LOWORD(wParam)) {
    case IDC_CLEAR:
        ClearView();
        return TRUE;
    case ID_COPY:
        CopySelection();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CWndProtoConsole::OnSize(UINT, int cx, int cy)
{
    const auto place = [this](UINT id, int x, int y, int width, int height) {
        if (QWidget* control = GetDlgItem(id))
            control->setGeometry(x, y, width, height);
    };
    // The top row runs left to right: label, combo, a gap of two margins, then the two check boxes
    // side by side.
    int x = kMargin;
    place(kLabelId, x, kMargin, kLabelWidth, kRowHeight);
    x += kLabelWidth;
    place(IDC_PROTOCOL, x, kMargin, kComboWidth, kRowHeight);
    x += kComboWidth + 2 * kMargin;
    place(IDC_ENABLED, x, kMargin, kCheckWidth, kRowHeight);
    place(IDC_BIN, x + kCheckWidth, kMargin, kCheckWidth, kRowHeight);

    const int viewTop = 2 * kMargin + kRowHeight;
    const int buttonTop = cy - kMargin - kRowHeight;
    // The view fills the space between the top row and the buttons. For example, with cy = 548,
    // viewTop = 44 and buttonTop = 514, so the view is 514 - 10 - 44 = 460 high.
    place(IDC_BROWSER, kMargin, viewTop, cx - 2 * kMargin, buttonTop - kMargin - viewTop);
    place(IDOK, cx - kMargin - kButtonWidth, buttonTop, kButtonWidth, kRowHeight);
    // Clear sits left of Close with kButtonGap between them: its x is cx - 10 - 180 - 8 = cx -
    // 198.
    place(IDC_CLEAR, cx - kMargin - 2 * kButtonWidth - kButtonGap, buttonTop, kButtonWidth, kRowHeight);
}

void CWndProtoConsole::ApplyChoice()
{
    // The id is reset first, so any failed lookup leaves nothing watched, because IsWatched needs
    // an id above 0.
    m_nNetId = 0;
    const int item = m_pProtocol->currentIndex();
    if (item < 0 || m_pProtocols == nullptr)
        return;
    // The item's data is the index into the protocol manager's list, so the mapping does not
    // depend on the combo's sorted order.
    const CProtocolEntry* entry = m_pProtocols->GetAt(static_cast<int>(m_pProtocol->GetItemData(item)));
    if (entry == nullptr)
        return;
    m_strNetClass = QString::fromUtf16(entry->netClass);
    m_nNetId = entry->netId;
}

void CWndProtoConsole::CopySelection()
{
    CHtmlDocument* document = m_pBrowser != nullptr ? m_pBrowser->GetDocument() : nullptr;
    QClipboard* clipboard = QApplication::clipboard();
    if (document == nullptr || clipboard == nullptr)
        return;
    clipboard->setText(document->SelectionText());
}

LRESULT CWndProtoConsole::OnControlSite(WPARAM kind, LPARAM request)
{
    // Only context-menu requests with a request pointer are handled; anything else returns 0
    // untouched.
    if (kind != kControlSiteContextMenu || request == 0)
        return 0;
    reinterpret_cast<ContextMenuRequest*>(request)->result = S_OK;
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, so each request gets a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(QStringLiteral("Kopiuj")), &QAction::triggered, this,
                     [this] { SendMessage(WM_COMMAND, ID_COPY, 0); });
    // popup returns at once, so 1 is returned while the menu is still open.
    menu->popup(QCursor::pos());
    return 1;
}
