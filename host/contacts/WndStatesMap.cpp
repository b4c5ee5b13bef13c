/*
 * Builds the status map dialog and keeps its list in step with the CStatesMapper. Choosing an
 * account fills the list from the mapper under that account's UUID. Adding, from the button or the
 * menu, appends a row and calls SetMapping. Removing deletes the selected row after calling
 * RemoveMapping. Each edit reaches the mapper at once, and OnOK calls Save. A right click in the
 * list arrives as WM_NOTIFY in WindowProc and opens a menu whose actions return as WM_COMMAND with
 * ID_ADD or ID_REMOVE.
 */
#include "WndStatesMap.h"

#include "ProtocolManager.h"
#include "StatesMapper.h"

#include "Button.h"
#include "ComboBox.h"
#include "ListCtrl.h"
#include "Resources.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 330;
constexpr int kMargin = 8;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kColumnWidth = 100;
// FillStatuses lists statuses 1 to 6 in order, so combo index i stands for status i + 1. OnAdd
// relies on this.
constexpr int kFirstStatus = 1;
constexpr int kLastStatus = 6;

// Runs from the template as its createControls hook and gives the list its two 100-pixel columns.
void AddMapColumns(CWnd& window)
{
    auto* list = dynamic_cast<CListCtrl*>(window.GetDlgItem(CWndStatesMap::IDC_MAP));
    list->InsertColumn(0, QStringLiteral("Z"), LVCFMT_LEFT, kColumnWidth);
    list->InsertColumn(1, QStringLiteral("Do"), LVCFMT_LEFT, kColumnWidth);
}

DialogTemplate Template()
{
    using enum ControlClass;
    constexpr DWORD kDropDownList = WS_TABSTOP | CBS_DROPDOWNLIST;
    const int inner = kWidth - 2 * kMargin;
    // With these constants: inner is 284, mapTop 82, buttonTop 298, listTop 100, pickTop 238 and
    // half 130. The list is then 268×130, the destination combo starts at x 154, and "&Dodaj" sits
    // at (204,264).
    const int mapTop = 3 * kRowHeight + 2 * kMargin;
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    const int listTop = mapTop + kRowHeight - 4;
    const int pickTop = buttonTop - 2 * kMargin - 2 * kRowHeight;
    const int half = (inner - 3 * kMargin) / 2;
    return {
        .size = QSize(kWidth, kHeight),
        .caption = QStringLiteral("Mapowanie stanów"),
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .createControls = AddMapColumns,
        .controls = {
            {0, GroupBox, QStringLiteral("Protokół"), QRect(kMargin, kMargin, inner, 2 * kRowHeight + kMargin)},
            {CWndStatesMap::IDC_PROTOCOL,
             ComboBox,
             {},
             QRect(2 * kMargin, kMargin + kRowHeight - 4, inner - 2 * kMargin, kRowHeight),
             kDropDownList},
            {0, GroupBox, QStringLiteral("Mapa stanów"), QRect(kMargin, mapTop, inner, buttonTop - mapTop - kMargin)},
            {CWndStatesMap::IDC_MAP,
             ListCtrl,
             {},
             QRect(2 * kMargin, listTop, kWidth - 4 * kMargin, pickTop - kMargin - listTop),
             WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
            {CWndStatesMap::IDC_SOURCE, ComboBox, {}, QRect(2 * kMargin, pickTop, half, kRowHeight), kDropDownList},
            {CWndStatesMap::IDC_DESTINATION,
             ComboBox,
             {},
             QRect(3 * kMargin + half, pickTop, inner - 3 * kMargin - half, kRowHeight),
             kDropDownList},
            {CWndStatesMap::IDC_ADD, PushButton, QStringLiteral("&Dodaj"),
             QRect(kWidth - 2 * kMargin - kButtonWidth, pickTop + kRowHeight + kMargin / 2, kButtonWidth,
                   kButtonHeight)},
            {IDOK, PushButton, QStringLiteral("&Zamknij"),
             QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight), BS_DEFPUSHBUTTON},
        }};
}

void FillStatuses(CComboBox* combo)
{
    combo->ResetContent();
    for (int status = kFirstStatus; status <= kLastStatus; ++status)
        combo->AddString(statusText(status));
    // The first status is preselected, so an untouched pair maps status 1 to status 1.
    combo->SetCurSel(0);
}

} // namespace

CWndStatesMap::CWndStatesMap(CProtocolManager& protocols, CStatesMapper& map, CWnd* parent)
    : CDialog(IDD, parent), m_protocols(protocols), m_map(map)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndStatesMap::~CWndStatesMap() = default;

CComboBox* CWndStatesMap::Protocols() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_PROTOCOL));
}

CListCtrl* CWndStatesMap::MapList() const
{
    return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_MAP));
}

CComboBox* CWndStatesMap::Sources() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_SOURCE));
}

CComboBox* CWndStatesMap::Destinations() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_DESTINATION));
}

BOOL CWndStatesMap::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_protocols.FillProtocolCombo(Protocols(), 1);
    FillStatuses(Sources());
    FillStatuses(Destinations());
    // Focus is set by hand, so FALSE is returned to keep the dialog from moving it elsewhere.
    Protocols()->setFocus();
    return FALSE;
}

bool CWndStatesMap::ChosenUuid(QString& uuid) const
{
    const int chosen = Protocols()->GetCurSel();
    if (chosen < 0)
        return false;
    // The item data is an index into the protocol manager. A null entry counts the same as no
    // choice.
    const CProtocolEntry* entry = m_protocols.GetAt(static_cast<int>(Protocols()->GetItemData(chosen)));
    if (entry == nullptr)
        return false;
    uuid = QString::fromUtf16(entry->uuid);
    return true;
}

void CWndStatesMap::OnProtocolChosen()
{
    QString uuid;
    // Without a UUID the list keeps its previous rows.
    if (ChosenUuid(uuid))
        m_map.FillMapList(MapList(), uuid);
}

void CWndStatesMap::OnAdd()
{
    QString uuid;
    if (!ChosenUuid(uuid))
        return;
    // Converts combo indexes to statuses, for example index 2 to status 3.
    const int src = Sources()->GetCurSel() + 1;
    const int dst = Destinations()->GetCurSel() + 1;
    CListCtrl* list = MapList();
    // A row is appended even when the source is already listed; SetMapping decides what the map
    // keeps.
    const int row = list->InsertItem(list->GetItemCount(), QString());
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->setFocus();
    list->SetItemText(row, 0, statusText(src));
    list->SetItemText(row, 1, statusText(dst));
    // OnRemove reads the source back as the item data shifted right by 16, so MapRowData must keep
    // the source in those upper bits.
    list->SetItemData(row, static_cast<DWORD_PTR>(MapRowData(src, dst)));
    m_map.SetMapping(uuid, src, dst);
}

void CWndStatesMap::OnRemove()
{
    QString uuid;
    CListCtrl* list = MapList();
    // The list allows a single selection, so the first selected row is the only one.
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    if (!ChosenUuid(uuid) || row < 0)
        return;
    // The mapper is updated first because the source is read from the row's data, which is gone
    // once the row is deleted.
    m_map.RemoveMapping(uuid, static_cast<int32_t>(list->GetItemData(row) >> 16));
    list->DeleteItem(row);
}

void CWndStatesMap::ShowMenu(const QPoint& screenPoint)
{
    // A new menu is made on every call and deletes itself when closed. popup does not wait, and
    // the actions send WM_COMMAND so they take the same OnCommand path as the button.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(QStringLiteral("Dodaj...")), &QAction::triggered, this,
                     [this] { SendMessage(WM_COMMAND, ID_ADD, 0); });
    // OnRemove checks the selection again when the command arrives.
    if (MapList()->GetNextItem(-1, LVNI_SELECTED) >= 0)
        QObject::connect(menu->addAction(QStringLiteral("Usuń")), &QAction::triggered, this,
                         [this] { SendMessage(WM_COMMAND, ID_REMOVE, 0); });
    menu->popup(screenPoint);
}

void CWndStatesMap::OnOK()
{
    // Edits are already in the mapper; closing with "&Zamknij" saves them before the base class
    // ends the dialog.
    m_map.Save();
    CDialog::OnOK();
}

BOOL CWndStatesMap::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_PROTOCOL:
        if (HIWORD(wParam) == CBN_SELCHANGE)
            OnProtocolChosen();
        // Other notifications from the protocol list are handled here and do not reach the base
        // class.
        return TRUE;
    case IDC_ADD:
    case ID_ADD:
        OnAdd();
        return TRUE;
    case ID_REMOVE:
        OnRemove();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CWndStatesMap::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For WM_NOTIFY, wParam holds the sender's control id. lParam is checked for null before its
    // NMHDR is read. Returning 0 keeps the base class from handling the click.
    if (message == WM_NOTIFY && wParam == IDC_MAP && lParam != 0 &&
        reinterpret_cast<const NMHDR*>(lParam)->code == NM_RCLICK) {
        // The menu opens where the cursor is when the notification is handled.
        ShowMenu(QCursor::pos());
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
