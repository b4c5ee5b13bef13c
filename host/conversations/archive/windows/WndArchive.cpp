/*
 * Builds and runs the archive window, kept as one global object that ShowArchiveWindow makes and
 * DestroyArchiveWindow tears down. Each Create runs OnInitDialog, which makes one Page per
 * navigation entry in table order. The import page gets its window at once and is hidden; a list
 * page gets its window only when ShowPage first shows it, and is then handed the preselected
 * contact. Selection notices from the navigation arrive as WM_VLC_SELECTION and reach ShowPage,
 * which hides every page that has a window and places the chosen one. OnDestroy stores the
 * window's place and the splitter positions, destroys the page windows and drops all pages, so the
 * next Create builds them again.
 */
#include "WndArchive.h"

#include "ArchivePageModel.h"
#include "WndArchImp.h"
#include "WndArchImport.h"
#include "WndArchSMS.h"

#include "ArchiveStartup.h"
#include "GraphManager.h"
#include "HotKeyManager.h"
#include "ListCtrl.h"
#include "ProtocolManager.h"
#include "Resources.h"
#include "SettingsStore.h"
#include "sys/Module.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

// Set by ShowArchiveWindow and cleared by DestroyArchiveWindow or by the window's destructor;
// DeleteKeyProc compares a hot key's window with it, so a key registered by a window that is no
// longer current does nothing.
CWndArchive* g_pWndArchive = nullptr;

namespace {

// Used as the template's size, as the default size in PlaceWindow and as the minimum tracking
// size.
constexpr int kMinWidth = 640;
constexpr int kMinHeight = 480;
constexpr int kCloseWidth = 80;
constexpr int kCloseHeight = 26;
// The close button's top lies this far above the client's bottom: with cy 480 it spans 440 to 466.
constexpr int kCloseAbove = 40;
// ShowPage places the page here and subtracts 220 and 110 from the client size: a 640 by 480
// client gives a page of 420 by 370 at (210, 60).
constexpr int kPageLeft = 210;
constexpr int kPageTop = 60;
const QString kImportKey = QStringLiteral("Import");

// Navigation items in order: caption, key, item value and the kind of list page (-1 for the import page).
struct NavigationItem
{
    const char* caption;
    const char* key;
    int value;
    int kind;
};
// The keys are also the pages' keys: OnSelectionNotice finds a page by the selected node's key,
// and SelectPage("ARCH/R") and the "ARCH/" test in ShowPage rely on them. A kind of -1 makes
// CreatePages build the import page.
const NavigationItem kNavigation[] = {
    {"Rozmowy", "ARCH/R", 1002, CArchivePageModel::kChats},
    {"Wiadomości", "ARCH/W", 1005, CArchivePageModel::kMessages},
    {"SMS'y", "ARCH/S", 1010, CArchivePageModel::kSms},
    {"Import", "Import", 2000, -1},
};

// Registered once by the constructor for IDD.
DialogTemplate Template()
{
    return {.size = QSize(kMinWidth, kMinHeight),
            .caption = QStringLiteral("Archiwum"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8};
}

// Writes nothing when there is no settings store.
void StoreSetting(const QString& key, int value)
{
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->SetInt(key, value);
}

// Returns 2 when the current archive window took the key and 0 otherwise, including when userData
// is null.
int DeleteKeyProc(CHotKeyManager::HotKey* hotKey, UINT message)
{
    auto* window = static_cast<CWndArchive*>(hotKey->userData);
    return window == g_pWndArchive && window != nullptr && window->OnDeleteKey(message) ? 2 : 0;
}

// overallStatus gives 0 without a protocol manager. inform shows a modal box in plain text, so
// markup in the title or text is shown as it stands. The lambdas hold the archive by reference and
// the owner by pointer, so they must not outlive either; they live in the import page, which the
// window owns.
CWndArchImp::Actions HostImportActions(CArchiveDatabase& archive, CWnd* owner)
{
    CWndArchImp::Actions actions;
    actions.overallStatus = [] { return g_pProtocolManager != nullptr ? g_pProtocolManager->GetOverallStatus() : 0; };
    actions.inform = [owner](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    actions.runImport = [&archive, owner] {
        CWndArchImport dialog(archive, owner);
        dialog.DoModal();
    };
    return actions;
}

} // namespace

// A page of the window: a list page of its kind or the import page, its object made with the window.
struct CWndArchive::Page
{
    int kind = -1;
    QString key;
    std::unique_ptr<CWndArchSMS> list;
    std::unique_ptr<CWndArchImp> import;

    // The list page when there is one, otherwise the import page; null only for a page that has
    // neither.
    COptionsDialog* Dialog() const
    {
        return list != nullptr ? static_cast<COptionsDialog*>(list.get()) : static_cast<COptionsDialog*>(import.get());
    }
    // False for a list page until ShowPage first calls Create on it.
    bool HasWindow() const { return Dialog() != nullptr && Dialog()->GetSafeHwnd() != nullptr; }
};

CWndArchive::CWndArchive(CArchiveDatabase& archive, ArchiveContactNames names)
    : CUIWin7Window(IDD, nullptr), m_archive(archive), m_names(std::move(names))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    OnMessage(WM_VLC_SELECTION, [this](WPARAM, LPARAM lParam) { return OnSelectionNotice(lParam); });
}

// Clears the global only when it points at this object.
CWndArchive::~CWndArchive()
{
    if (g_pWndArchive == this)
        g_pWndArchive = nullptr;
}

BOOL CWndArchive::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    // Registers the window itself as userData, which DeleteKeyProc reads back.
    if (g_pHotKeyManager != nullptr)
        g_pHotKeyManager->AddHotKey(this, kVirtualKeyDelete, 0, 0, DeleteKeyProc, QStringLiteral("Archive/Delete"),
                                    this, 0);
    if (g_pGraphManager != nullptr) {
        if (const QIcon* icon = g_pGraphManager->GetIcon(QStringLiteral("Image/Archive")))
            setWindowIcon(*icon);
    }
    // Held by a raw pointer and deleted in OnDestroy, since every Create runs this again and makes
    // a new button.
    m_pClose = new QPushButton(QStringLiteral("&Zamknij"), this);
    m_pClose->setAutoDefault(false);
    CWnd::SetDlgCtrlID(m_pClose, IDOK);
    ConnectButtons();
    m_pClose->show();
    PlaceWindow();
    CreatePages();
    for (const NavigationItem& item : kNavigation)
        m_wndNavigation.InsertItem(QString::fromUtf8(item.key), QString(), QString::fromUtf8(item.caption), 1,
                                   item.value, nullptr);
    // The page is shown only when the navigation's selection notice reaches OnSelectionNotice.
    SelectPage(QStringLiteral("ARCH/R"));
    return TRUE;
}

void CWndArchive::PlaceWindow()
{
    // A stored value of 1 maximises the window and ignores the stored rectangle; otherwise the
    // rectangle is used, with 100, 100 and the minimum size as defaults.
    if (ReadIntSetting(QStringLiteral("Archive/Zoom"), 0) == 1) {
        showMaximized();
        return;
    }
    SetWindowPos(nullptr, ReadIntSetting(QStringLiteral("Archive/X"), 100),
                 ReadIntSetting(QStringLiteral("Archive/Y"), 100),
                 ReadIntSetting(QStringLiteral("Archive/CX"), kMinWidth),
                 ReadIntSetting(QStringLiteral("Archive/CY"), kMinHeight), SWP_NOZORDER);
}

void CWndArchive::CreatePages()
{
    for (const NavigationItem& item : kNavigation) {
        auto page = std::make_unique<Page>();
        page->kind = item.kind;
        page->key = QString::fromUtf8(item.key);
        // List pages get no window here, so ListPage returns null for them until they are first
        // shown.
        if (item.kind >= 0) {
            page->list = std::make_unique<CWndArchSMS>(item.kind, m_archive, m_names, this);
        } else {
            page->import = std::make_unique<CWndArchImp>(HostImportActions(m_archive, this), this);
            page->import->Create(CWndArchImp::IDD, this);
            page->import->ShowWindow(SW_HIDE);
        }
        m_pages.push_back(std::move(page));
    }
}

void CWndArchive::OnOK()
{
    // Only hides, so the pages keep their windows and contents.
    ShowWindow(SW_HIDE);
}

void CWndArchive::OnCancel()
{
    // Leads to OnDestroy; the object stays in g_pWndArchive, and ShowArchiveWindow creates its
    // window again because GetSafeHwnd is then null.
    DestroyWindow();
}

// Only stored: it is applied in ShowPage when a list page is created, so pages that already exist
// keep their contact.
void CWndArchive::SetPreselected(const QString& contactId, const QString& netClass)
{
    m_strContactId = contactId;
    m_strNetClass = netClass;
}

void CWndArchive::SelectPage(const QString& key)
{
    m_wndNavigation.SelectItem(key);
    m_wndNavigation.Invalidate();
}

// Null for a kind no page has, and for a list page not yet shown.
CWndArchSMS* CWndArchive::ListPage(int kind) const
{
    for (const auto& page : m_pages)
        if (page->kind == kind && page->HasWindow())
            return page->list.get();
    return nullptr;
}

CWndArchImp* CWndArchive::ImportPage() const
{
    for (const auto& page : m_pages)
        if (page->import != nullptr)
            return page->import.get();
    return nullptr;
}

// Returns true on key-down and key-up alike while the focus is in the list, but deletes only on
// key-up, so one press deletes once. The command goes to the page's OnCommand, the same path as
// the row menu's Delete.
bool CWndArchive::OnDeleteKey(UINT message)
{
    const Page* page = ShownPage();
    if (page == nullptr || page->list == nullptr || !page->HasWindow())
        return false;
    const QWidget* focus = QApplication::focusWidget();
    if (focus != &page->list->List())
        return false;
    if (message == WM_KEYUP)
        page->list->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(CWndArchSMS::ID_DELETE), 0), 0);
    return true;
}

// Found by comparing dialogs with m_pPage; null before any page is shown and after OnDestroy.
CWndArchive::Page* CWndArchive::ShownPage() const
{
    for (const auto& page : m_pages)
        if (page->Dialog() == m_pPage)
            return page.get();
    return nullptr;
}

LRESULT CWndArchive::OnSelectionNotice(LPARAM lParam)
{
    const auto* notice = reinterpret_cast<const VLCSelectionNotice*>(lParam);
    // Only code 1 with a node counts; a key matching no page is ignored, and 0 is always returned.
    if (notice == nullptr || notice->code != 1 || notice->node == nullptr)
        return 0;
    for (const auto& page : m_pages) {
        if (page->key == notice->node->key) {
            ShowPage(*page, notice->node->key, notice->node->text);
            break;
        }
    }
    return 0;
}

void CWndArchive::ShowPage(Page& page, const QString& key, const QString& caption)
{
    for (const auto& other : m_pages)
        if (other->HasWindow())
            other->Dialog()->ShowWindow(SW_HIDE);
    // Every list page's key contains "ARCH/", so each one gets the preselected contact when it is
    // created.
    if (!page.HasWindow() && page.list != nullptr) {
        page.list->Create(CWndArchSMS::IDD, this);
        if (key.contains(QStringLiteral("ARCH/")))
            page.list->ApplyContact(m_strContactId, m_strNetClass);
    }
    CRect client;
    GetClientRect(&client);
    COptionsDialog* dialog = page.Dialog();
    dialog->MoveWindow(kPageLeft, kPageTop, client.Width() - 220, client.Height() - 110);
    dialog->ShowWindow(SW_SHOW);
    m_pPage = dialog;
    m_strTitle = caption;
    Invalidate();
}

void CWndArchive::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CUIWin7Window::OnGetMinMaxInfo(info);
    info->ptMinTrackSize.x = kMinWidth;
    info->ptMinTrackSize.y = kMinHeight;
}

void CWndArchive::OnSize(UINT type, int cx, int cy)
{
    CUIWin7Window::OnSize(type, cx, cy);
    if (m_pClose != nullptr)
        m_pClose->setGeometry(m_rcPage.left, cy - kCloseAbove, kCloseWidth, kCloseHeight);
}

void CWndArchive::OnDestroy()
{
    // Runs first, while the window still has its rectangle.
    StorePlace();
    for (const auto& page : m_pages) {
        if (!page->HasWindow())
            continue;
        // Stored under the page's kind, and only for list pages that have a window.
        if (page->list != nullptr)
            StoreSetting(QStringLiteral("ARCH/Spliter/%1").arg(page->kind), page->list->SplitterPos());
        page->Dialog()->DestroyWindow();
    }
    m_pPage = nullptr;
    // Dropping the pages and navigation items lets the next OnInitDialog make them again without
    // duplicates.
    m_pages.clear();
    m_wndNavigation.DeleteAll();
    // The window is made again at the next opening, with a button of its own.
    delete m_pClose;
    m_pClose = nullptr;
    CUIWin7Window::OnDestroy();
}

void CWndArchive::StorePlace()
{
    const bool maximised = isMaximized();
    StoreSetting(QStringLiteral("Archive/Zoom"), maximised ? 1 : 0);
    // When maximised only the flag is stored, so the rectangle from the last normal close stays in
    // the settings.
    if (maximised)
        return;
    CRect window;
    GetWindowRect(&window);
    StoreSetting(QStringLiteral("Archive/X"), window.left);
    StoreSetting(QStringLiteral("Archive/Y"), window.top);
    StoreSetting(QStringLiteral("Archive/CX"), window.Width());
    StoreSetting(QStringLiteral("Archive/CY"), window.Height());
}

void ShowArchiveWindow(const QString& contactId, const QString& netClass, CArchiveDatabase& archive,
                       const ArchiveContactNames& names)
{
    // archive and names are used only when the object is made; later calls ignore them.
    if (g_pWndArchive == nullptr) {
        g_pWndArchive = new CWndArchive(archive, names);
        setArchiveWindowCloser(DestroyArchiveWindow);
    }
    // Set before the window is made, so that the conversations page it opens with shows the contact too.
    g_pWndArchive->SetPreselected(contactId, netClass);
    if (g_pWndArchive->GetSafeHwnd() == nullptr)
        g_pWndArchive->Create(CWndArchive::IDD, nullptr);
    g_pWndArchive->ShowWindow(SW_SHOW);
    g_pWndArchive->raise();
    g_pWndArchive->activateWindow();
}

void DestroyArchiveWindow()
{
    // Stops the import before anything else. The global is cleared before the window is destroyed,
    // so the destructor's check does nothing. A second call, or a call with no window, only stops
    // the import.
    CWndArchImport::StopRunning();
    CWndArchive* window = g_pWndArchive;
    if (window == nullptr)
        return;
    g_pWndArchive = nullptr;
    if (window->GetSafeHwnd() != nullptr)
        window->DestroyWindow();
    delete window;
}
