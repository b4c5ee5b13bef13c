#include "WndOptSms.h"

#include "OptionsEnvironment.h"
#include "PageControls.h"
#include "SmsProfileRegistry.h"

#include "ListCtrl.h"
#include "mortar/Base64.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

ISmsProfileRegistry* g_pSmsProfiles = nullptr;

namespace {

constexpr int kNameColumn = 0;
constexpr int kTransportColumn = 1;
constexpr int kTransportIdColumn = 2;
constexpr int kConfigColumn = 3;

void CreateControls(CWnd& page)
{
    using namespace PageControls;
    CListCtrl* list = AddReportList(page, CWndOptSms::IDC_LIST, QRect(0, 0, 420, 300));
    list->setFocusPolicy(Qt::StrongFocus);
    AddButton(page, CWndOptSms::IDC_ADD, QStringLiteral("Dodaj profil..."), QRect(0, 310, 120, 26));
    AddButton(page, CWndOptSms::IDC_EDIT, QStringLiteral("Edytuj profil..."), QRect(130, 310, 120, 26));
    AddButton(page, CWndOptSms::IDC_DELETE, QStringLiteral("Usuń"), QRect(340, 310, 80, 26));
}

void Tell(CWnd* page, const QString& text, const QString& caption)
{
    GetOptionsEnvironment().messageBox(page, text, caption, OptionsEnvironment::Icon::Information);
}

} // namespace

CWndOptSms::CWndOptSms(CWnd* parent, ISmsProfileRegistry& registry)
    : CHostOptionsPage(IDD, parent, QStringLiteral("Image/IconMain32")), m_registry(registry)
{
    [[maybe_unused]] static const bool s_registered =
        (PageControls::RegisterPageTemplate(IDD, 440, 340, CreateControls), true);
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
    if (CListCtrl* list = List()) {
        list->InsertColumn(kNameColumn, QStringLiteral("Nazwa"), LVCFMT_LEFT, 170);
        list->InsertColumn(kTransportColumn, QStringLiteral("Bramka"), LVCFMT_LEFT, 200);
        list->InsertColumn(kTransportIdColumn, QStringLiteral("GateID"), LVCFMT_LEFT, 0);
        list->InsertColumn(kConfigColumn, QStringLiteral("ConfString"), LVCFMT_LEFT, 0);
        list->setColumnHidden(kTransportIdColumn, true);
        list->setColumnHidden(kConfigColumn, true);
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
    const bool enable = m_registry.TransportCount() > 0;
    for (const UINT id : {IDC_LIST, IDC_ADD, IDC_EDIT, IDC_DELETE})
        PageControls::EnableControl(*this, id, enable);
}

void CWndOptSms::OnAdd()
{
    CListCtrl* list = List();
    QString name;
    QString transportId;
    QString transportName;
    if (list == nullptr || !m_registry.AskProfileName(this, name, transportId, transportName))
        return;
    const int row = list->InsertItem(list->GetItemCount(), name);
    list->SetItemText(row, kTransportColumn, transportName);
    list->SetItemText(row, kTransportIdColumn, transportId);
    list->SetItemText(row, kConfigColumn, QString());
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->setFocus();
    Configure(row);
}

void CWndOptSms::OnConfigure()
{
    const CListCtrl* list = List();
    const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row >= 0)
        Configure(row);
}

// A configuration that decodes to more than the editor's buffer is never cut to fit, nor is an edit that answers more
// than the buffer holds taken: the row keeps its text as it is.
void CWndOptSms::Configure(int row)
{
    CListCtrl* list = List();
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
    std::vector<uint8_t> buffer(kConfigCapacity + 1, 0);
    std::copy(decoded.begin(), decoded.end(), buffer.begin());
    const size_t length = configure(buffer.data(), static_cast<size_t>(decoded.size()), kConfigCapacity);
    if (length > kConfigCapacity)
        return;
    list->SetItemText(row, kConfigColumn, lutBase64Encode(buffer.data(), length));
}

void CWndOptSms::OnDelete()
{
    CListCtrl* list = List();
    const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row >= 0)
        list->DeleteItem(row);
}

BOOL CWndOptSms::OnCommand(WPARAM wParam, LPARAM lParam)
{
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
