/*
 * Shows the phone's messages as a list page with a text pane below. ReadFromPhone opens the
 * reading window for this transport's profiles, and that window later fills the page through
 * ShowEntries or empties it through ClearEntries. m_entries and the list rows stay in step, with
 * row n showing entry n, which the click handler and the archive save rely on. A right click opens
 * a menu whose commands come back through OnCommand to read again, select every row or write the
 * selected rows to the host's SMS archive.
 */
#include "WndSmsDownload.h"

#include "WndModemConfig.h"

#include "PluginHost.h"

#include "ListCtrl.h"
#include "Menu.h"
#include "MessageBoxes.h"
#include "Resources.h"
#include "TemplateControls.h"

#include "zaq/zaqArchive.h"
#include "zaq/zaqSms.h"

#include <QCursor>
#include <QDateTime>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>

#include <algorithm>

namespace {

constexpr char16_t kTransportId[] = u"07FD20C5-BA5D-44a3-BCB1-7A3C7961D8E1";
constexpr int kRightSpace = 20;
constexpr int kListBottomSpace = 140;
constexpr int kTextAboveBottom = 130;
constexpr int kTextHeight = 120;
constexpr int kTextColumn = 3;
// A digits-only address longer than this is shown with a leading "+".
constexpr qsizetype kLongestLocalNumber = 9;
constexpr int32_t kReceived = 1;
constexpr int32_t kSent = 2;

struct Column
{
    const char* heading;
    int width;
};

// These are the headings and starting widths, 580 pixels in total.
constexpr Column kColumns[] = {{"Nazwa", 120}, {"Numer telefonu", 130}, {"Data", 140}, {"Treść", 190}};

// 316 by 185 dialog units in Verdana 8; the page places its controls as it is sized.
DialogTemplate Template()
{
    using enum ControlClass;
    return {
        .size = QSize(474, 301),
        .style = WS_CHILD,
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls = {{CWndSmsDownload::IDC_LIST, ListCtrl, {}, QRect(), WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS},
                     {CWndSmsDownload::IDC_TEXT, TextEdit, {}, QRect(), ES_MULTILINE | ES_READONLY | WS_VSCROLL}}};
}

// The profiles of this transport, in the order the host lists them.
std::vector<SmsProfileChoice> OwnProfiles()
{
    // The first call, with no buffer, answers the profile count. The second fills up to count
    // entries and answers how many it filled.
    const auto count = static_cast<int32_t>(CPluginHost::CallService(ZAQ_SERVICE_SMST_ENUMERATE, 0, 0));
    if (count <= 0)
        return {};
    std::vector<zaqSmsProfileEntry> listed(static_cast<size_t>(count));
    const auto filled = static_cast<int32_t>(CPluginHost::CallService(
        ZAQ_SERVICE_SMST_ENUMERATE, reinterpret_cast<zaqWParam>(listed.data()), static_cast<zaqLParam>(count)));
    std::vector<SmsProfileChoice> own;
    // Only entries filled by both calls are read, and a null name or config becomes empty text.
    for (int32_t index = 0; index < std::min(count, filled); ++index) {
        const zaqSmsProfileEntry& entry = listed[static_cast<size_t>(index)];
        if (entry.transportId == nullptr || QString::fromUtf16(entry.transportId) != QString::fromUtf16(kTransportId))
            continue;
        own.push_back({QString::fromUtf16(entry.name != nullptr ? entry.name : u""),
                       QString::fromUtf16(entry.config != nullptr ? entry.config : u"")});
    }
    return own;
}

QString ArchiveExtra(const SmsPduInfo& first)
{
    // This builds the extra data written to the archive; for example, a message type of 0x11 is
    // written as mti="0x0011".
    return QString::asprintf("smsc=\"%s\",report=\"%d\",mti=\"0x%04X\"", first.smscNumber.c_str(), first.statusReport,
                             static_cast<unsigned>(first.messageType));
}

} // namespace

CWndSmsDownload::CWndSmsDownload() : CUIScalableDialog(IDD, nullptr)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    SetTemplateModule(ThisModule());
}

CWndSmsDownload::~CWndSmsDownload()
{
    StopReading();
}

CListCtrl* CWndSmsDownload::List() const
{
    return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
}

QPlainTextEdit* CWndSmsDownload::TextView() const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_TEXT));
}

QString CWndSmsDownload::ShownNumber(const std::string& address)
{
    const QString number = QString::fromStdString(address);
    // An empty address passes this test but stays empty, because it is not longer than 9.
    const bool digitsOnly = std::all_of(address.begin(), address.end(), [](char c) { return c >= '0' && c <= '9'; });
    // For example, "12345678901" has 11 digits and is shown as "+12345678901". "123456789" stays
    // as it is, as does any address containing a non-digit.
    return digitsOnly && number.size() > kLongestLocalNumber ? u'+' + number : number;
}

BOOL CWndSmsDownload::OnInitDialog()
{
    CUIScalableDialog::OnInitDialog();
    CListCtrl* list = List();
    int column = 0;
    for (const Column& heading : kColumns)
        list->InsertColumn(column++, QString::fromUtf8(heading.heading), LVCFMT_LEFT, heading.width);
    // Rows stay in insertion order, so a row index is also an index into m_entries.
    list->setSortingEnabled(false);
    CRect client;
    GetClientRect(&client);
    OnSize(0, client.Width(), client.Height());
    return TRUE;
}

int CWndSmsDownload::WidthShowingAllColumns() const
{
    const CListCtrl* list = List();
    CRect client;
    GetClientRect(&client);
    const int pageFrame = width() - client.Width();
    const int listFrame = 2 * list->frameWidth();
    const int listScrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // The width is the columns' total plus the list's frame on both sides, its vertical scroll
    // bar, the page's right margin and the page's own frame. With 580 of columns, 1-pixel frames,
    // a 17-pixel scroll bar and no page frame, that is 580 + 2 + 17 + 20 = 619.
    return list->header()->length() + listFrame + listScrollBar + kRightSpace + pageFrame;
}

void CWndSmsDownload::OnSize(UINT type, int cx, int cy)
{
    CUIScalableDialog::OnSize(type, cx, cy);
    if (CListCtrl* list = List())
        list->setGeometry(0, 0, cx - kRightSpace, cy - kListBottomSpace);
    if (QPlainTextEdit* text = TextView())
        text->setGeometry(0, cy - kTextAboveBottom, cx - kRightSpace, kTextHeight);
}

HBRUSH CWndSmsDownload::OnCtlColor(CDC*, QWidget*, UINT)
{
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

LRESULT CWndSmsDownload::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only notices from the list are taken here, and all of them answer 0 without reaching the
    // base class.
    if (message == WM_NOTIFY && wParam == IDC_LIST) {
        const auto* notice = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (notice->hdr.code == NM_CLICK)
            ShowClickedText();
        else if (notice->hdr.code == NM_RCLICK)
            ShowMenu();
        return 0;
    }
    return CUIScalableDialog::WindowProc(message, wParam, lParam);
}

BOOL CWndSmsDownload::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_READ_PHONE:
        ReadFromPhone();
        return TRUE;
    case ID_SELECT_ALL:
        SelectAll();
        return TRUE;
    case ID_SAVE_SELECTED:
        SaveSelectedToArchive();
        return TRUE;
    default:
        return CUIScalableDialog::OnCommand(wParam, lParam);
    }
}

void CWndSmsDownload::ShowClickedText()
{
    CListCtrl* list = List();
    // This takes the first row that is both selected and focused; with no such row, the pane keeps
    // its text.
    const int row = list->GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED);
    if (row >= 0)
        TextView()->setPlainText(list->GetItemText(row, kTextColumn));
}

void CWndSmsDownload::ShowMenu()
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_READ_PHONE, QStringLiteral("Pobierz z telefonu..."));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_SELECT_ALL, QStringLiteral("Zaznacz wszystko"));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_SAVE_SELECTED, QStringLiteral("Zapisz zaznaczone do archiwum"));
    const QPoint at = QCursor::pos();
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), m_hWnd);
}

void CWndSmsDownload::ClearEntries()
{
    // The list and the entries are emptied together to keep rows and entries in step.
    List()->DeleteAllItems();
    m_entries.clear();
}

void CWndSmsDownload::ShowEntries(std::vector<SmsListEntry> entries)
{
    ClearEntries();
    m_entries = std::move(entries);
    CListCtrl* list = List();
    list->setUpdatesEnabled(false);
    for (const SmsListEntry& entry : m_entries) {
        // Each entry must have at least one part, because the first part gives the number and the
        // time.
        const SmsPduInfo& first = entry.parts.front();
        const int row = list->InsertItem(list->GetItemCount(), QString());
        list->SetItemText(row, 1, ShownNumber(first.address));
        list->SetItemText(row, 2, QString::fromStdString(first.timeText));
        list->SetItemText(row, kTextColumn, QString::fromStdString(entry.text));
    }
    list->setUpdatesEnabled(true);
}

void CWndSmsDownload::StopReading()
{
    // The reading window holds a reference to this page, so its worker is stopped before the page
    // goes.
    if (m_modemConfig)
        m_modemConfig->StopReading();
}

void CWndSmsDownload::ReadFromPhone()
{
    std::vector<SmsProfileChoice> profiles = OwnProfiles();
    if (profiles.empty()) {
        ShowMessageBox(this,
                       QStringLiteral("Aby uzyć tej funkcji musisz miec ustawiony przynajmniej jeden profil dla tego "
                                      "transportu GSM."),
                       QStringLiteral("Brak profilu"), QMessageBox::Critical);
        return;
    }
    // While a run is under way, the present reading window stays and nothing new opens.
    if (m_modemConfig && m_modemConfig->IsReading())
        return;
    // An earlier reading window is destroyed before the new one is made.
    m_modemConfig.reset();
    // The window is made a child of the page's parent, and application modality blocks input to
    // other windows while it is shown.
    m_modemConfig = std::make_unique<CWndModemConfig>(std::move(profiles), *this, GetParent());
    m_modemConfig->Create(CWndModemConfig::IDD, GetParent());
    m_modemConfig->setWindowModality(Qt::ApplicationModal);
    m_modemConfig->ShowWindow(SW_SHOW);
}

void CWndSmsDownload::SelectAll()
{
    CListCtrl* list = List();
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

void CWndSmsDownload::SaveSelectedToArchive()
{
    CListCtrl* list = List();
    int written = 0;
    int failed = 0;
    // The loop walks the selected rows in order and stops at the first row beyond m_entries.
    for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0 && row < static_cast<int>(m_entries.size());
         row = list->GetNextItem(row, LVNI_SELECTED)) {
        const SmsListEntry& entry = m_entries[static_cast<size_t>(row)];
        const SmsPduInfo& first = entry.parts.front();
        // These strings live to the end of the iteration, past the service call that reads their
        // pointers.
        const std::u16string number = ShownNumber(first.address).toStdU16String();
        const std::u16string text = QString::fromStdString(entry.text).toStdU16String();
        const std::u16string extra = ArchiveExtra(first).toStdU16String();
        zaqSmsArchiveEntry archived{};
        archived.size = sizeof(archived);
        archived.text = text.c_str();
        archived.extra = extra.c_str();
        archived.phoneNumber = number.c_str();
        // A stored outgoing message has no time of its own: it goes in as saved now.
        archived.flags = first.incoming != 0 ? kReceived : kSent;
        archived.time = first.incoming != 0 ? first.time : QDateTime::currentSecsSinceEpoch();
        ++written;
        // Any non-zero answer counts as a failure, and written counts every attempt.
        if (CPluginHost::CallService(ZAQ_SERVICE_ARCH_WRITE_SMS, reinterpret_cast<zaqWParam>(&archived), 0) != 0)
            ++failed;
    }
    // With no selected row, nothing is written and the success message is shown.
    if (failed > 0)
        ShowMessageBox(this, QStringLiteral("Nie zapisano %1 z %2 wiadomości.").arg(failed).arg(written),
                       QStringLiteral("Błąd"), QMessageBox::Critical);
    else
        ShowMessageBox(this, QStringLiteral("Operacja ukończona"), QStringLiteral("Zapisano"),
                       QMessageBox::Information);
}
