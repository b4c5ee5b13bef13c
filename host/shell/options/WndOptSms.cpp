/*
 * Options page for SMS sending profiles, built from its own dialog template: a single-selection
 * report list and three buttons. The list has four columns; the last two are hidden and hold each
 * row's transport id and its configuration as Base64 text. The registry fills the list on load and
 * takes it back on save, so Add, Edit and Delete change only the list in between. Configure
 * decodes a row's configuration into a fixed-size buffer, lets the transport's own editor change
 * it, and stores the answer re-encoded. OptionsShow enables the controls only when the registry
 * has at least one transport.
 */
#include "WndOptSms.h"

#include "OptionsEnvironment.h"
#include "SmsProfileRegistry.h"

#include "Button.h"
#include "ListCtrl.h"
#include "Resources.h"
#include "mortar/Base64.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace {

// Column indexes shared by OnInitDialog, OnAdd and Configure; the transport id and configuration
// columns are hidden and only carry data for Configure and the registry.
constexpr int kNameColumn = 0;
constexpr int kTransportColumn = 1;
constexpr int kTransportIdColumn = 2;
constexpr int kConfigColumn = 3;

// Runs as the template's createControls step so the list can take keyboard focus by tab and by
// click.
void MakeListFocusable(CWnd& page)
{
    page.GetDlgItem(CWndOptSms::IDC_LIST)->setFocusPolicy(Qt::StrongFocus);
}

// The list fills the top 420 by 300 and the buttons sit in one row below it at y 310; Delete ends
// at 340 + 80 = 420, the list's right edge.
DialogTemplate Template()
{
    using enum ControlClass;
    constexpr DWORD kPushButton = WS_TABSTOP | BS_PUSHBUTTON;
    return {
        .size = QSize(440, 340),
        .style = WS_CHILD,
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .createControls = MakeListFocusable,
        .controls = {
            {CWndOptSms::IDC_LIST,
             ListCtrl,
             {},
             QRect(0, 0, 420, 300),
             WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
            {CWndOptSms::IDC_ADD, Button, QStringLiteral("Dodaj profil..."), QRect(0, 310, 120, 26), kPushButton},
            {CWndOptSms::IDC_EDIT, Button, QStringLiteral("Edytuj profil..."), QRect(130, 310, 120, 26), kPushButton},
            {CWndOptSms::IDC_DELETE, Button, QStringLiteral("Usuń"), QRect(340, 310, 80, 26), kPushButton}}};
}

void Tell(CWnd* page, const QString& text, const QString& caption)
{
    GetOptionsEnvironment().messageBox(page, text, caption, OptionsEnvironment::Icon::Information);
}

} // namespace

CWndOptSms::CWndOptSms(CWnd* parent, ISmsProfileRegistry& registry)
    : CHostOptionsPage(IDD, parent, QStringLiteral("Image/IconMain32")), m_registry(registry)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_strTitle = QStringLiteral("Profile bramek SMS");
    m_strDescription = QStringLiteral("Hasła, loginy, numery telefonów do bramek SMS, których chcesz używać.");
}

CListCtrl* CWndOptSms::List() const
{
    return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
}

BOOL CWndOptSms::OnInitDialog()
{
    CHostOptionsPage::OnInitDialog();
    // List() is a dynamic_cast, so a list control of another class gets no columns and no
    // double-click handler.
    if (CListCtrl* list = List()) {
        list->InsertColumn(kNameColumn, QStringLiteral("Nazwa"), LVCFMT_LEFT, 170);
        list->InsertColumn(kTransportColumn, QStringLiteral("Bramka"), LVCFMT_LEFT, 200);
        // Width 0 plus hidden: these columns keep the transport id and Base64 configuration per
        // row without showing them.
        list->InsertColumn(kTransportIdColumn, QStringLiteral("GateID"), LVCFMT_LEFT, 0);
        list->InsertColumn(kConfigColumn, QStringLiteral("ConfString"), LVCFMT_LEFT, 0);
        list->setColumnHidden(kTransportIdColumn, true);
        list->setColumnHidden(kConfigColumn, true);
        // A double-click on a row goes the same way as the "Edytuj profil..." button.
        QObject::connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnConfigure(); });
    }
    return TRUE;
}

void CWndOptSms::OptionsLoad()
{
    m_registry.FillOptionsList(List());
}

void CWndOptSms::OptionsSave()
{
    m_registry.TakeOptionsList(List());
}

void CWndOptSms::OptionsShow()
{
    // With no transport a profile could not be added or configured, so all four controls are
    // disabled together.
    const bool enable = m_registry.TransportCount() > 0;
    for (const UINT id : {IDC_LIST, IDC_ADD, IDC_EDIT, IDC_DELETE})
        EnableDlgItem(*this, id, enable);
}

void CWndOptSms::OnAdd()
{
    CListCtrl* list = List();
    QString name;
    QString transportId;
    QString transportName;
    // Nothing is added when there is no list or the name dialog is declined.
    if (list == nullptr || !m_registry.AskProfileName(this, name, transportId, transportName))
        return;
    // The new row is appended with an empty configuration, so its first edit starts from zero
    // bytes of data.
    const int row = list->InsertItem(list->GetItemCount(), name);
    list->SetItemText(row, kTransportColumn, transportName);
    list->SetItemText(row, kTransportIdColumn, transportId);
    list->SetItemText(row, kConfigColumn, QString());
    // Selecting and focusing the new row makes it the one Edit and Delete act on; its transport
    // editor is then opened at once.
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->setFocus();
    Configure(row);
}

void CWndOptSms::OnConfigure()
{
    const CListCtrl* list = List();
    // GetNextItem(-1, LVNI_SELECTED) gives the first selected row, or -1 when none is selected.
    const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row >= 0)
        Configure(row);
}

// A configuration that decodes to more than the editor's buffer is never cut to fit, nor is an edit that answers more
// than the buffer holds taken: the row keeps its text as it is.
void CWndOptSms::Configure(int row)
{
    CListCtrl* list = List();
    // The editor is looked up by the hidden transport id; a transport without one gets the message
    // below and the row is left as it is.
    const ISmsProfileRegistry::ConfigureProc configure =
        m_registry.FindConfigure(list->GetItemText(row, kTransportIdColumn));
    if (!configure) {
        Tell(this, QStringLiteral("Nie można skonfigurować tego transportu."), QStringLiteral("Brak konfiguracji"));
        return;
    }
    const QByteArray decoded = lutBase64Decode(list->GetItemText(row, kConfigColumn));
    if (static_cast<size_t>(decoded.size()) > kConfigCapacity) {
        Tell(this, QStringLiteral("Nie można skonfigurować tego transportu."), QStringLiteral("Brak konfiguracji"));
        return;
    }
    // One byte more than the capacity, all zero, so the data handed over is always followed by a
    // zero byte; e.g. 10 decoded bytes fill indexes 0 to 9 and the rest stays 0.
    std::vector<uint8_t> buffer(kConfigCapacity + 1, 0);
    std::copy(decoded.begin(), decoded.end(), buffer.begin());
    // The editor gets the buffer, the current data length and the capacity, and answers the new
    // length.
    const size_t length = configure(buffer.data(), static_cast<size_t>(decoded.size()), kConfigCapacity);
    // An answer above 4096, e.g. 5000, is not taken.
    if (length > kConfigCapacity)
        return;
    // Only the first `length` bytes are re-encoded into the hidden column; the registry sees the
    // change when the page is saved.
    list->SetItemText(row, kConfigColumn, lutBase64Encode(buffer.data(), length));
}

void CWndOptSms::OnDelete()
{
    CListCtrl* list = List();
    const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    // Only the list row goes; the registry drops the profile when it takes the list on save.
    if (row >= 0)
        list->DeleteItem(row);
}

BOOL CWndOptSms::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only button clicks on the three ids are handled here; any other command or notification goes
    // to the base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_ADD:
            OnAdd();
            return TRUE;
        case IDC_EDIT:
            OnConfigure();
            return TRUE;
        case IDC_DELETE:
            OnDelete();
            return TRUE;
        default:
            break;
        }
    }
    return CHostOptionsPage::OnCommand(wParam, lParam);
}
