#include "WndStatesMap.h"

#include "ProtocolManager.h"
#include "StatesMapper.h"

#include "ComboBox.h"
#include "ListCtrl.h"
#include "sys/Module.h"

#include <QCursor>
#include <QGroupBox>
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
constexpr int kFirstStatus = 1;
constexpr int kLastStatus = 6;

template <typename Control> Control* Place(CWnd& window, Control* control, UINT id, const QRect& geometry)
{
    control->setParent(&window);
    control->setGeometry(geometry);
    CWnd::SetDlgCtrlID(control, id);
    return control;
}

CComboBox* AddDropDownList(CWnd& window, UINT id, const QRect& geometry)
{
    auto* combo = new CComboBox;
    combo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                  RECT{geometry.left(), geometry.top(), geometry.right() + 1, geometry.bottom() + 1}, &window, id);
    return combo;
}

void CreateControls(CWnd& window)
{
    const int inner = kWidth - 2 * kMargin;
    new QGroupBox(QStringLiteral("Protokół"), &window);
    window.findChildren<QGroupBox*>().back()->setGeometry(kMargin, kMargin, inner, 2 * kRowHeight + kMargin);
    AddDropDownList(window, CWndStatesMap::IDC_PROTOCOL,
                    QRect(2 * kMargin, kMargin + kRowHeight - 4, inner - 2 * kMargin, kRowHeight));

    const int mapTop = 3 * kRowHeight + 2 * kMargin;
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    auto* group = new QGroupBox(QStringLiteral("Mapa stanów"), &window);
    group->setGeometry(kMargin, mapTop, inner, buttonTop - mapTop - kMargin);

    const int listTop = mapTop + kRowHeight - 4;
    const int pickTop = buttonTop - 2 * kMargin - 2 * kRowHeight;
    auto* list = new CListCtrl;
    list->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                 RECT{2 * kMargin, listTop, kWidth - 2 * kMargin, pickTop - kMargin}, &window, CWndStatesMap::IDC_MAP);
    list->InsertColumn(0, QStringLiteral("Z"), LVCFMT_LEFT, kColumnWidth);
    list->InsertColumn(1, QStringLiteral("Do"), LVCFMT_LEFT, kColumnWidth);

    const int half = (inner - 3 * kMargin) / 2;
    AddDropDownList(window, CWndStatesMap::IDC_SOURCE, QRect(2 * kMargin, pickTop, half, kRowHeight));
    AddDropDownList(window, CWndStatesMap::IDC_DESTINATION,
                    QRect(3 * kMargin + half, pickTop, inner - 3 * kMargin - half, kRowHeight));
    Place(window, new QPushButton(QStringLiteral("&Dodaj")), CWndStatesMap::IDC_ADD,
          QRect(kWidth - 2 * kMargin - kButtonWidth, pickTop + kRowHeight + kMargin / 2, kButtonWidth, kButtonHeight));
    auto* close = Place(window, new QPushButton(QStringLiteral("&Zamknij")), IDOK,
                        QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight));
    close->setDefault(true);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Mapowanie stanów");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndStatesMap::IDD,
                               dialog);
        return true;
    }();
}

void FillStatuses(CComboBox* combo)
{
    combo->ResetContent();
    for (int status = kFirstStatus; status <= kLastStatus; ++status)
        combo->AddString(statusText(status));
    combo->SetCurSel(0);
}

} // namespace

CWndStatesMap::CWndStatesMap(CProtocolManager& protocols, CStatesMapper& map, CWnd* parent)
    : CDialog(IDD, parent), m_protocols(protocols), m_map(map)
{
    RegisterTemplate();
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
    Protocols()->setFocus();
    return FALSE;
}

bool CWndStatesMap::ChosenUuid(QString& uuid) const
{
    const int chosen = Protocols()->GetCurSel();
    if (chosen < 0)
        return false;
    const CProtocolEntry* entry = m_protocols.GetAt(static_cast<int>(Protocols()->GetItemData(chosen)));
    if (entry == nullptr)
        return false;
    uuid = QString::fromUtf16(entry->uuid);
    return true;
}

void CWndStatesMap::OnProtocolChosen()
{
    QString uuid;
    if (ChosenUuid(uuid))
        m_map.FillMapList(MapList(), uuid);
}

void CWndStatesMap::OnAdd()
{
    QString uuid;
    if (!ChosenUuid(uuid))
        return;
    const int src = Sources()->GetCurSel() + 1;
    const int dst = Destinations()->GetCurSel() + 1;
    CListCtrl* list = MapList();
    const int row = list->InsertItem(list->GetItemCount(), QString());
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->setFocus();
    list->SetItemText(row, 0, statusText(src));
    list->SetItemText(row, 1, statusText(dst));
    list->SetItemData(row, static_cast<DWORD_PTR>(MapRowData(src, dst)));
    m_map.SetMapping(uuid, src, dst);
}

void CWndStatesMap::OnRemove()
{
    QString uuid;
    CListCtrl* list = MapList();
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    if (!ChosenUuid(uuid) || row < 0)
        return;
    m_map.RemoveMapping(uuid, static_cast<int32_t>(list->GetItemData(row) >> 16));
    list->DeleteItem(row);
}

void CWndStatesMap::ShowMenu(const QPoint& screenPoint)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(QStringLiteral("Dodaj...")), &QAction::triggered, this,
                     [this] { SendMessage(WM_COMMAND, ID_ADD, 0); });
    if (MapList()->GetNextItem(-1, LVNI_SELECTED) >= 0)
        QObject::connect(menu->addAction(QStringLiteral("Usuń")), &QAction::triggered, this,
                         [this] { SendMessage(WM_COMMAND, ID_REMOVE, 0); });
    menu->popup(screenPoint);
}

void CWndStatesMap::OnOK()
{
    m_map.Save();
    CDialog::OnOK();
}

BOOL CWndStatesMap::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_PROTOCOL:
        if (HIWORD(wParam) == CBN_SELCHANGE)
            OnProtocolChosen();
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
    if (message == WM_NOTIFY && wParam == IDC_MAP && lParam != 0 &&
        reinterpret_cast<const NMHDR*>(lParam)->code == NM_RCLICK) {
        ShowMenu(QCursor::pos());
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
