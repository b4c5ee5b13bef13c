/*
 * Options window that keeps every page registration (entries) from the host and the plug-ins,
 * builds the navigation tree from them and drives each page only through its procedure via
 * CallPage. Entries arrive through AddPage, reached from the "ZAQ/AddOptionsPage" service, and
 * leave through RemoveModulePages, which the plug-in entry code calls back. Selection changes hide
 * the previous page and show the new one; OK saves and destroys pages in order, stopping at the
 * first that answers nonzero, Apply saves all, Cancel destroys all, and OK and Apply then run
 * ApplyAll. The window's rectangle is read from settings on init, moved onto the monitor it
 * overlaps most, and written back on destroy.
 */
#include "WndOptions.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "GraphManager.h"
#include "HostOptionsPage.h"
#include "LogSink.h"
#include "OptionsEnvironment.h"
#include "PluginEntry.h"
#include "SettingsStore.h"
#include "UiSettings.h"
#include "WndOptCTL.h"
#include "zaq/zaqServiceNames.h"

#include "Button.h"
#include "Monitors.h"
#include "Resources.h"
#include "XImage.h"

#include "mortar/TextConvert.h"

#include <QIcon>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>
#include <cstring>

namespace {

const QString kTag = QStringLiteral("OPTW");
// Parent given to records that name none.
const QString kPluginsGroup = QStringLiteral("ZAQ/Group/Plugz");
// Node selected when the window opens.
const QString kMainGroup = QStringLiteral("ZAQ/Group/Main");
// Same size as the default width and height PlaceFromSettings falls back to.
constexpr QSize kTemplateSize(650, 500);
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr int kIconSize = 32;
// Buttons' top is cy - 40; with cy = 500 that is 460, and they are 26 high.
constexpr int kButtonsAboveBottom = 40;
constexpr int kButtonHeight = 26;
constexpr int kButtonWidth = 80;
constexpr int kOkLeft = 210;
constexpr int kApplyLeft = 300;
constexpr int kProgressLeft = 390;
constexpr int kProgressWidth = 100;
// Cancel's left edge is cx - 90; with cx = 650 it is at 560.
constexpr int kCancelFromRight = 90;

// The record's icon handle is taken as a QIcon pointer; a null or empty icon gives no image,
// otherwise a 32 by 32 copy.
std::shared_ptr<CxImage> ImageOfIcon(const void* icon)
{
    const auto* qicon = static_cast<const QIcon*>(icon);
    if (qicon == nullptr || qicon->isNull())
        return nullptr;
    return std::make_shared<CxImage>(qicon->pixmap(kIconSize, kIconSize).toImage());
}

// Copies the graph manager's image for the id; null when the id is empty, there is no graph
// manager or the image is not valid.
std::shared_ptr<CxImage> StoreImage(const QString& id)
{
    const CxImage* image = !id.isEmpty() && g_pGraphManager != nullptr ? g_pGraphManager->GetImage(id) : nullptr;
    return image != nullptr && image->IsValid() ? std::make_shared<CxImage>(*image) : nullptr;
}

// Runs as the template's createControls step; SetProgress later sets the percentage.
void PrepareProgress(CWnd& window)
{
    auto* progress = qobject_cast<QProgressBar*>(window.GetDlgItem(CWndOptions::IDC_PROGRESS));
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
}

// Placed by the window as it is sized.
DialogTemplate Template()
{
    using enum ControlClass;
    constexpr DWORD kPushButton = WS_TABSTOP | BS_PUSHBUTTON;
    // Every control starts at the same rectangle (the progress bar at an empty one); PlaceButtons
    // gives the real places.
    const QRect size(0, 0, kButtonWidth, kButtonHeight);
    return {.size = kTemplateSize,
            .caption = QStringLiteral("Opcje..."),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = PrepareProgress,
            .controls = {
                {IDOK, Button, QStringLiteral("&OK"), size, kPushButton},
                {CWndOptions::IDC_APPLY, Button, QStringLiteral("Zastosuj"), size, kPushButton},
                {IDCANCEL, Button, QStringLiteral("&Anuluj"), size, kPushButton},
                {CWndOptions::IDC_PROGRESS, ProgressBar, {}, QRect()},
            }};
}

// An entry belongs to the module if that module registered it or if its procedure's address lies
// in that module, so pages registered by one module with another's procedure go with either.
bool BelongsToModule(const CWndOptions::Entry& entry, HMODULE module)
{
    return entry.owner == module ||
           (entry.proc != nullptr && ModuleFromAddress(reinterpret_cast<const void*>(entry.proc)) == module);
}

} // namespace

CWndOptions::CWndOptions() : CUIWin7Window(IDD, nullptr)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    // Only notices with code 1 reach OnSelectionChanged; every notice is answered 0.
    OnMessage(WM_VLC_SELECTION, [this](WPARAM, LPARAM lParam) {
        const auto* notice = reinterpret_cast<const VLCSelectionNotice*>(lParam);
        if (notice != nullptr && notice->code == 1)
            OnSelectionChanged(*notice);
        return LRESULT(0);
    });
    // Lets the plug-in entry code remove a module's pages; the destructor clears it so no call
    // reaches a destroyed window.
    CPluginEntry::SetOptionsPageRemover([this](const void* module) { RemoveModulePages(module); });
}

CWndOptions::~CWndOptions()
{
    CPluginEntry::SetOptionsPageRemover(nullptr);
}

// The record's strings are copied into the entry, so the record is not needed after the call. Ids
// are not checked for duplicates; CallPage uses the first entry with an id.
void CWndOptions::AddPage(const zaqOptionsPage& record, HMODULE owner)
{
    Entry entry;
    entry.owner = owner;
    entry.id = FromUtf16(record.id);
    entry.parent = FromUtf16(record.parent);
    if (entry.parent.isEmpty())
        entry.parent = kPluginsGroup;
    entry.caption = FromUtf16(record.caption);
    entry.iconId = FromUtf16(record.iconId);
    entry.flags = static_cast<int32_t>(record.flags);
    entry.image = ImageOfIcon(record.iconHandle);
    // An image found in the store by iconId takes precedence over the record's icon handle.
    if (std::shared_ptr<CxImage> stored = StoreImage(entry.iconId))
        entry.image = std::move(stored);
    entry.proc = record.proc;
    entry.userData = record.userData;
    m_entries.push_back(std::move(entry));
    // Rebuilding does nothing until the navigation window exists; OnInitDialog builds from all
    // entries then.
    RebuildList();
}

void CWndOptions::RemoveModulePages(HMODULE module)
{
    // Host pages have a null owner, so a null module would otherwise match them.
    if (module == nullptr)
        return;
    const auto ofModule = [module](const Entry& entry) { return BelongsToModule(entry, module); };
    bool removed = false;
    // The search restarts from the beginning each round because both the erase and the page
    // procedure can invalidate iterators.
    for (auto found = std::find_if(m_entries.begin(), m_entries.end(), ofModule); found != m_entries.end();
         found = std::find_if(m_entries.begin(), m_entries.end(), ofModule)) {
        // Pages are only told to destroy themselves while the window exists.
        if (GetSafeHwnd() != nullptr) {
            CallPage(found->id, zaqOptionsDestroy);
            // The page's procedure may have changed the entries.
            found = std::find_if(m_entries.begin(), m_entries.end(), ofModule);
            if (found == m_entries.end())
                break;
        }
        m_entries.erase(found);
        removed = true;
    }
    if (removed)
        RebuildList();
}

// The event points at a temporary zaqOptionsPage built from the entry; its UTF-16 strings live in
// locals that outlast the call.
int CWndOptions::CallPage(const QString& id, int action)
{
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&id](const Entry& entry) { return entry.id == id; });
    if (found == m_entries.end() || found->proc == nullptr)
        return 0;
    const std::u16string pageId = id.toStdU16String();
    const std::u16string parent = found->parent.toStdU16String();
    const std::u16string caption = found->caption.toStdU16String();
    const std::u16string iconId = found->iconId.toStdU16String();
    zaqOptionsPage page{};
    page.id = pageId.c_str();
    page.parent = parent.c_str();
    page.caption = caption.c_str();
    page.flags = static_cast<uint32_t>(found->flags);
    // An empty icon id is passed as null, not as an empty string.
    page.iconId = found->iconId.isEmpty() ? nullptr : iconId.c_str();
    page.proc = found->proc;
    page.userData = found->userData;

    auto event = std::make_unique<zaqOptionsPageEvent>();
    // Zeroing leaves every field the host does not set at 0 (for instance the title, description
    // and icon that the show action reads back), and size tells the procedure which struct it got.
    std::memset(event.get(), 0, sizeof(zaqOptionsPageEvent));
    event->size = sizeof(zaqOptionsPageEvent);
    event->page = &page;
    event->action = static_cast<uint32_t>(action);
    event->hwndOptions = static_cast<QWidget*>(this);
    event->wndOptions = static_cast<CWnd*>(this);
    event->x = m_rcPage.left;
    event->y = m_rcPage.top;
    event->cx = m_rcPage.width;
    event->cy = m_rcPage.height;
    event->color = kWhite;

    // The procedure is copied out because the entry, and the iterator to it, may be gone after the
    // call.
    const zaqOptionsPageProc proc = found->proc;
    int result = 0;
    try {
        result = proc(event.get(), 0);
    } catch (...) {
        CLogSink::WriteLog(kTag, QStringLiteral("WARNING: Options page %1 failed (action %2)").arg(id).arg(action), 0);
        // A throwing procedure is logged; during save-and-destroy it answers 1 so OnOK stops, for
        // other actions 0.
        result = action == zaqOptionsSaveAndDestroy ? 1 : 0;
    }
    // On show the heading takes the title, description and icon the procedure wrote into the
    // event.
    if (action == zaqOptionsShow)
        UpdateHeading(*event);
    // The procedure may have added or removed entries meanwhile.
    const auto after =
        std::find_if(m_entries.begin(), m_entries.end(), [&id](const Entry& entry) { return entry.id == id; });
    // The entry is found again by id and takes the userData the procedure may have changed; if the
    // entry was removed meanwhile the change is dropped.
    if (after != m_entries.end())
        after->userData = page.userData;
    return result;
}

void CWndOptions::UpdateHeading(const zaqOptionsPageEvent& event)
{
    // The previous heading icon is owned here and freed first; the event's icon is preferred, then
    // the store image named by iconId.
    delete m_pIcon;
    m_pIcon = nullptr;
    std::shared_ptr<CxImage> image = ImageOfIcon(event.icon);
    if (image == nullptr && event.iconId != nullptr)
        image = StoreImage(FromUtf16(event.iconId));
    if (image != nullptr)
        m_pIcon = new CxImage(*image);
    // Title and description are cut to the limits from zaqOptions.h.
    m_strTitle = BoundedText(event.title, ZAQ_OPTIONS_TITLE_LENGTH);
    m_strDescription = BoundedText(event.description, ZAQ_OPTIONS_DESCRIPTION_LENGTH);
    Invalidate();
}

void CWndOptions::ApplyAll()
{
    const OptionsEnvironment& environment = GetOptionsEnvironment();
    // The contact list callback is optional; without it only the store is saved and the event
    // fired.
    if (environment.applyContactListLook)
        environment.applyContactListLook(CWndOptCTL::ContactListLook(g_UiSettings));
    // What the user confirmed outlives a crash; shutdown saves the store once more.
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->Save();
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_SETTINGS_SAVED, 0, 0);
}

QProgressBar* CWndOptions::GetProgress() const
{
    return qobject_cast<QProgressBar*>(OwnControl(IDC_PROGRESS));
}

void CWndOptions::SetProgress(size_t done, size_t count)
{
    QProgressBar* progress = GetProgress();
    // A count of 0 would divide by zero, so the bar is left as it is.
    if (progress == nullptr || count == 0)
        return;
    // Percentage done, e.g. done 3 of count 4 gives 75.
    progress->setValue(static_cast<int>(done * 100 / count));
    // Repainted at once because the save loops run on the UI thread without returning to the event
    // loop.
    progress->repaint();
}

BOOL CWndOptions::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    // The tree is built from the entries kept while the window was closed, then the main group is
    // selected and the window placed.
    m_strSelected.clear();
    RebuildList();
    m_wndNavigation.SelectItem(kMainGroup);
    PlaceFromSettings();
    return TRUE;
}

void CWndOptions::DoDataExchange(CDataExchange* dataExchange)
{
    CUIWin7Window::DoDataExchange(dataExchange);
}

void CWndOptions::RebuildList()
{
    // Entries added while the window is closed are only kept; OnInitDialog builds the tree from
    // them.
    if (m_wndNavigation.GetSafeHwnd() == nullptr)
        return;
    const CVLCTreeNode* selected = m_wndNavigation.GetFirstSelected(m_wndNavigation.rootNode);
    // The selected key is kept so the same page stays selected after the tree is rebuilt.
    const QString remembered = selected != nullptr ? selected->key : QString();
    m_wndNavigation.DeleteAll();
    for (const Entry& entry : m_entries) {
        CVLCTreeNode* node =
            m_wndNavigation.InsertItem(entry.id, entry.parent, entry.caption, entry.flags, entry.value, this);
        // Each node gets its own copy of the entry's image.
        if (node != nullptr && entry.image != nullptr && entry.image->IsValid())
            node->icon = new CxImage(*entry.image);
    }
    m_wndNavigation.Invalidate();
    if (!remembered.isEmpty())
        m_wndNavigation.SelectItem(remembered);
}

void CWndOptions::OnSelectionChanged(const VLCSelectionNotice& notice)
{
    // The previous page is hidden before the new one is shown.
    if (notice.previous != nullptr)
        CallPage(notice.previous->key, zaqOptionsHide);
    if (notice.node != nullptr)
        CallPage(notice.node->key, zaqOptionsShow);
}

void CWndOptions::OnSize(UINT type, int cx, int cy)
{
    CUIWin7Window::OnSize(type, cx, cy);
    // Size messages that come before the buttons exist are ignored.
    if (OwnControl(IDOK) == nullptr)
        return;
    // The selected page is told to move to the new page area, then the buttons are placed.
    if (const CVLCTreeNode* selected = m_wndNavigation.GetSafeHwnd() != nullptr
                                           ? m_wndNavigation.GetFirstSelected(m_wndNavigation.rootNode)
                                           : nullptr)
        CallPage(selected->key, zaqOptionsMove);
    PlaceButtons(cx, cy);
}

void CWndOptions::PlaceButtons(int cx, int cy)
{
    const int top = cy - kButtonsAboveBottom;
    const struct
    {
        UINT id;
        int left;
        int width;
    } places[] = {{IDOK, kOkLeft, kButtonWidth},
                  {IDC_APPLY, kApplyLeft, kButtonWidth},
                  {IDC_PROGRESS, kProgressLeft, kProgressWidth},
                  {IDCANCEL, cx - kCancelFromRight, kButtonWidth}};
    for (const auto& place : places)
        if (QWidget* control = OwnControl(place.id))
            control->setGeometry(place.left, top, place.width, kButtonHeight);
}

void CWndOptions::OnOK()
{
    // The count is taken once for the progress bar, while the loop rereads the size because
    // procedures may change the entries.
    const size_t count = m_entries.size();
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const int result = CallPage(m_entries[index].id, zaqOptionsSaveAndDestroy);
        SetProgress(index + 1, count);
        // Any nonzero answer stops the saving: the window stays open, later pages are not saved
        // and ApplyAll does not run.
        if (result != 0)
            return;
    }
    ApplyAll();
    CUIWin7Window::OnOK();
    DestroyWindow();
}

void CWndOptions::OnApply()
{
    const size_t count = m_entries.size();
    for (size_t index = 0; index < m_entries.size(); ++index) {
        // Answers are ignored here; every page is asked to save and the window stays open.
        CallPage(m_entries[index].id, zaqOptionsSave);
        SetProgress(index + 1, count);
    }
    ApplyAll();
}

void CWndOptions::OnCancel()
{
    // Every page is destroyed without saving and ApplyAll does not run.
    for (size_t index = 0; index < m_entries.size(); ++index)
        CallPage(m_entries[index].id, zaqOptionsDestroy);
    CUIWin7Window::OnCancel();
    DestroyWindow();
}

BOOL CWndOptions::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the low word is checked, so any notification from the Apply control runs OnApply.
    if (LOWORD(wParam) == IDC_APPLY) {
        OnApply();
        return TRUE;
    }
    return CUIWin7Window::OnCommand(wParam, lParam);
}

CRect CWndOptions::PlacementRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                 const std::vector<CRect>& monitors)
{
    // Example: x 1900, y 100, 650 by 500 with monitors 0..1920 and 1920..3840 wide: overlaps are
    // 20 by 500 = 10000 and 630 by 500 = 315000, so the second is chosen.
    CRect rect(x, y, x + width, y + height);
    if (monitors.empty())
        return rect;
    const CRect* best = &monitors.front();
    int64_t bestArea = 0;
    for (const CRect& monitor : monitors) {
        // 64-bit products keep large overlapping areas from overflowing.
        const int64_t overlapWidth = std::min(rect.right, monitor.right) - std::max(rect.left, monitor.left);
        const int64_t overlapHeight = std::min(rect.bottom, monitor.bottom) - std::max(rect.top, monitor.top);
        const int64_t area = overlapWidth > 0 && overlapHeight > 0 ? overlapWidth * overlapHeight : 0;
        // Strictly greater keeps the first monitor on ties and when nothing overlaps.
        if (area > bestArea) {
            bestArea = area;
            best = &monitor;
        }
    }
    CMonitors::FitRectInto(&rect, *best);
    return rect;
}

void CWndOptions::PlaceFromSettings()
{
    std::vector<CRect> monitors;
    CMonitors desktop;
    // The work areas of all monitors in the order CMonitors gives them.
    for (int index = 0; index < desktop.GetCount(); ++index) {
        CRect work;
        desktop.GetMonitor(index)->GetWorkAreaRect(&work);
        monitors.push_back(work);
    }
    // With no stored values the window goes to 50, 50 at 650 by 500.
    CRect rect = PlacementRect(ReadIntSetting(QStringLiteral("Options/Pos/X"), 50),
                               ReadIntSetting(QStringLiteral("Options/Pos/Y"), 50),
                               ReadIntSetting(QStringLiteral("Options/Pos/W"), 650),
                               ReadIntSetting(QStringLiteral("Options/Pos/H"), 500), monitors);
    MoveWindow(&rect);
}

void CWndOptions::SavePlacement()
{
    // A minimized window's rectangle is not stored, so the last normal placement is kept.
    if (isMinimized() || g_pSettingsStore == nullptr)
        return;
    CRect rect;
    GetWindowRect(&rect);
    g_pSettingsStore->SetInt(QStringLiteral("Options/Pos/X"), rect.left);
    g_pSettingsStore->SetInt(QStringLiteral("Options/Pos/Y"), rect.top);
    g_pSettingsStore->SetInt(QStringLiteral("Options/Pos/W"), rect.Width());
    g_pSettingsStore->SetInt(QStringLiteral("Options/Pos/H"), rect.Height());
}

void CWndOptions::OnDestroy()
{
    // The placement is saved while the window still exists, before the base class destroys it.
    SavePlacement();
    CUIWin7Window::OnDestroy();
    DiscardOwnControls({IDOK, IDC_APPLY, IDCANCEL, IDC_PROGRESS});
}

int32_t HostOptionsPageProc(zaqOptionsPageEvent* event, intptr_t)
{
    // Host pages all share this procedure; CHostOptionsPage::PageProc does the work.
    return CHostOptionsPage::PageProc(event);
}

namespace {

zaqResult AddOptionsPageService(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    // wParam is the caller's module, lParam the record, owner the options window given at
    // registration.
    const auto* record = reinterpret_cast<const zaqOptionsPage*>(lParam);
    if (wParam == 0 || record == nullptr || owner == nullptr)
        return 0;
    static_cast<CWndOptions*>(owner)->AddPage(*record, reinterpret_cast<HMODULE>(wParam));
    return 1;
}

} // namespace

void RegisterAddOptionsPageService(CWndOptions& options)
{
    // Without a function manager the service is not registered and plug-ins cannot add pages.
    if (g_pFunctionManager != nullptr)
        g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_ADD_OPTIONS_PAGE, AddOptionsPageService, &options);
}
