/*
 * Shows loaded plugins in a grouped list with a read-only details pane below it. The plugin
 * manager fills the list, and each row's item data is the plugin's index in the manager;
 * ShowDetails, BuildMenu and RunCommand all go from the selected row to the entry through that
 * index. WindowProc receives the list's notifications: a change shows the details, and a right
 * click opens a menu. The menu's actions send WM_COMMAND back to this page, so they reach
 * RunCommand through OnCommand. RunCommand acts on the plugin and then refills the list,
 * reselecting the same row. OnSize keeps the details pane at a fixed height along the bottom.
 */
#include "WndOptPlugins.h"

#include "OptionsEnvironment.h"
#include "PluginManager.h"

#include "ListCtrl.h"
#include "Resources.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QPlainTextEdit>
#include <QUrl>

namespace {

// Pairs a group id with its header; OnInitDialog appends the groups to the list in this order.
const struct
{
    int id;
    const char* header;
} kGroups[] = {{1, "Protokoły"},       {3, "Transporty SMS"}, {7, "Rozszerzenia protokołow"},
               {6, "Transporty VOIP"}, {4, "Narzędzia"},      {2, "Inne"},
               {0, "Nieokreślone"},    {8, "e-Mail"}};

// The list stops 180 above the bottom, and the details pane starts 175 above it and is 165 high,
// leaving a 5 pixel gap between them and 10 pixels below the pane.
constexpr int kListBottomSpace = 180;
constexpr int kDetailsAboveBottom = 175;
constexpr int kDetailsHeight = 165;
constexpr int kRightSpace = 20;
// Plugin state value that GetState must return for the About entry to be enabled.
constexpr int kRunning = 3;

// Starting rectangles only; OnSize replaces them whenever the page is resized.
DialogTemplate Template()
{
    using enum ControlClass;
    return {.size = QSize(440, 380),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {{CWndOptPlugins::IDC_LIST,
                          ListCtrl,
                          {},
                          QRect(0, 0, 420, 220),
                          WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
                         {CWndOptPlugins::IDC_DETAILS, TextEdit, {}, QRect(0, 225, 420, 165), ES_READONLY}}};
}

QPlainTextEdit* Details(const CWnd& page)
{
    return qobject_cast<QPlainTextEdit*>(page.GetDlgItem(CWndOptPlugins::IDC_DETAILS));
}

// Tab stops at 40 and 80 dialog units: a dialog unit is a quarter of the font's average character width.
void SetTabStops(QPlainTextEdit& edit)
{
    // With an average width of 8 pixels, the unit is 8 and the tab distance is 40 × 8 / 4 = 80
    // pixels; stops are evenly spaced, which places the second one at 80 units.
    const int unit = QFontMetrics(edit.font()).averageCharWidth();
    edit.setTabStopDistance(40.0 * unit / 4.0);
}

} // namespace

CWndOptPlugins::CWndOptPlugins(CWnd* parent) : CHostOptionsPage(IDD, parent, QStringLiteral("Image/Plugin32"))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_strTitle = QStringLiteral("Wtyczki");
    m_strDescription = QStringLiteral("Opcje systemu wtyczek i zabezpieczeń.");
}

// Returns null if the list control is missing or of another type; every caller checks for null.
CListCtrl* CWndOptPlugins::List() const
{
    return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
}

BOOL CWndOptPlugins::OnInitDialog()
{
    CHostOptionsPage::OnInitDialog();
    // Groups are inserted once at dialog start, not on each load, so they are never duplicated.
    if (CListCtrl* list = List()) {
        for (const auto& group : kGroups)
            list->InsertGroup(-1, group.id, QString::fromUtf8(group.header));
        list->EnableGroupView(TRUE);
    }
    if (QPlainTextEdit* details = Details(*this))
        SetTabStops(*details);
    return TRUE;
}

void CWndOptPlugins::OptionsLoad()
{
    CListCtrl* list = List();
    if (list == nullptr)
        return;
    // Columns are added only on the first load, so repeated loads do not duplicate them; the
    // manager then fills the rows.
    if (list->columnCount() == 0) {
        list->InsertColumn(0, QStringLiteral("Plik"), LVCFMT_LEFT, 100);
        list->InsertColumn(1, QStringLiteral("Nazwa"), LVCFMT_LEFT, 140);
        list->InsertColumn(2, QStringLiteral("Stan"), LVCFMT_LEFT, 90);
        list->InsertColumn(3, QStringLiteral("Uruchom"), LVCFMT_LEFT, 80);
    }
    if (g_pPluginManager != nullptr)
        g_pPluginManager->FillPluginList(list);
}

// Plugin settings are changed directly through the manager, so saving only asks the manager to
// store them.
void CWndOptPlugins::OptionsSave()
{
    if (g_pPluginManager != nullptr)
        g_pPluginManager->SaveSettings();
}

// The version packs four 16-bit fields from high to low: 0x0001000200030004 gives "1.2.3 (Build:
// 4)". The first arg call fills %1 to %6, the version fields fill %7 to %10, and the description
// fills %11.
QString CWndOptPlugins::DetailsText(const QString& name, const QString& fileName, const QString& author,
                                    const QString& authorEmail, const QString& webPage, const QString& rights,
                                    uint64_t version, const QString& description)
{
    return QStringLiteral("Nazwa:\t%1\r\nPlik:\t%2\r\nAutor:\t%3 (%4)\r\nWWW:\t%5\r\nPrawa:\t%6\r\nWersja:\t%7.%8.%9 "
                          "(Build: %10)\r\nOpis:\r\n\r\n%11")
        .arg(name, fileName, author, authorEmail, webPage, rights)
        .arg(static_cast<unsigned>((version >> 48) & 0xFFFF))
        .arg(static_cast<unsigned>((version >> 32) & 0xFFFF))
        .arg(static_cast<unsigned>((version >> 16) & 0xFFFF))
        .arg(static_cast<unsigned>(version & 0xFFFF))
        .arg(description);
}

// Does nothing without a selected row or a manager; the row's item data is the index passed to
// GetPlugin.
void CWndOptPlugins::ShowDetails()
{
    CListCtrl* list = List();
    const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0 || g_pPluginManager == nullptr)
        return;
    const CPluginEntry& entry = g_pPluginManager->GetPlugin(static_cast<int>(list->GetItemData(row)));
    if (QPlainTextEdit* details = Details(*this))
        details->setPlainText(DetailsText(entry.name, entry.fileName, entry.author, entry.authorEmail, entry.webPage,
                                          entry.rights, entry.version, entry.description));
}

// Accepts only http or https addresses with a non-empty host, parsed in strict mode, so a relative
// path or a file address is refused.
bool CWndOptPlugins::IsWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Returns null when no row is selected; the caller owns the menu. Details are refreshed first so
// the pane matches the row the menu acts on.
QMenu* CWndOptPlugins::BuildMenu()
{
    CListCtrl* list = List();
    const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0 || g_pPluginManager == nullptr)
        return nullptr;
    ShowDetails();
    const CPluginEntry& entry = g_pPluginManager->GetPlugin(static_cast<int>(list->GetItemData(row)));
    auto* menu = new QMenu(this);
    const auto add = [this, menu](UINT id, const QString& text, bool enabled) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        // Each action sends its id as WM_COMMAND to this page, so menu choices take the same path
        // through OnCommand and RunCommand as any other command.
        QObject::connect(action, &QAction::triggered, this, [this, id] { SendMessage(WM_COMMAND, id, 0); });
    };
    add(ID_AUTO_START, QStringLiteral("Start automatyczny"), true);
    add(ID_MANUAL_START, QStringLiteral("Start ręczny"), true);
    menu->addSeparator();
    add(ID_START, QStringLiteral("Włącz"), true);
    add(ID_STOP, QStringLiteral("Wyłącz"), true);
    menu->addSeparator();
    // About is enabled only if the plugin has an about callback and its state equals kRunning; the
    // web page entry only if a page is set.
    add(ID_ABOUT, QStringLiteral("O wtyczce..."), entry.aboutProc != nullptr && entry.GetState() == kRunning);
    add(ID_WEB_PAGE, QStringLiteral("Strona www..."), !entry.webPage.isEmpty());
    return menu;
}

bool CWndOptPlugins::RunCommand(UINT command)
{
    CListCtrl* list = List();
    const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    // Returns false for ids outside ID_AUTO_START to ID_AUTO_START + 8, or when there is no
    // selection, so OnCommand passes those to the base page.
    if (command < ID_AUTO_START || command > ID_AUTO_START + 8 || row < 0 || g_pPluginManager == nullptr)
        return false;
    const int index = static_cast<int>(list->GetItemData(row));
    CPluginEntry& entry = g_pPluginManager->GetPlugin(index);
    switch (command) {
    case ID_AUTO_START:
        // Auto start is set by the plugin's file name: 1 for automatic, 0 for manual.
        g_pPluginManager->SetAutoStart(entry.fileName, 1);
        break;
    case ID_MANUAL_START:
        g_pPluginManager->SetAutoStart(entry.fileName, 0);
        break;
    case ID_START:
        g_pPluginManager->StartPlugin(index);
        break;
    case ID_STOP:
        g_pPluginManager->StopPlugin(index);
        break;
    case ID_ABOUT:
        if (entry.aboutProc != nullptr)
            entry.aboutProc(0, 0);
        break;
    case ID_WEB_PAGE:
        // The page is opened only if the address passes IsWebAddress and the openUrl callback
        // exists.
        if (IsWebAddress(entry.webPage) && GetOptionsEnvironment().openUrl)
            GetOptionsEnvironment().openUrl(QUrl(entry.webPage));
        break;
    default:
        break;
    }
    // Refills the list so it shows the new state, then selects, focuses and scrolls to the same
    // row position as before.
    if (CListCtrl* refilled = List()) {
        g_pPluginManager->FillPluginList(refilled);
        refilled->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        refilled->EnsureVisible(row, FALSE);
    }
    return true;
}

BOOL CWndOptPlugins::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (RunCommand(LOWORD(wParam)))
        return TRUE;
    return CHostOptionsPage::OnCommand(wParam, lParam);
}

LRESULT CWndOptPlugins::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only WM_NOTIFY messages from the list are handled here, and all of them return 0; every
    // other message goes to the base page.
    if (message == WM_NOTIFY && wParam == IDC_LIST) {
        const auto* notice = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (notice->hdr.code == LVN_ITEMCHANGED)
            ShowDetails();
        else if (notice->hdr.code == NM_RCLICK)
            if (QMenu* menu = BuildMenu()) {
                // The menu deletes itself when closed, and popup returns at once without waiting
                // for a choice.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(QCursor::pos());
            }
        return 0;
    }
    return CHostOptionsPage::WindowProc(message, wParam, lParam);
}

// The base class runs first; both controls take the full width minus 20, and their heights follow
// the constants above.
void CWndOptPlugins::OnSize(UINT type, int cx, int cy)
{
    CHostOptionsPage::OnSize(type, cx, cy);
    if (CListCtrl* list = List())
        list->setGeometry(0, 0, cx - kRightSpace, cy - kListBottomSpace);
    if (QPlainTextEdit* details = Details(*this))
        details->setGeometry(0, cy - kDetailsAboveBottom, cx - kRightSpace, kDetailsHeight);
}
