/*
 * Builds one archive list page: the filter strip on top and, below it, a splitter holding the
 * report list and the web preview, all created in OnInitDialog. CArchivePageModel supplies the
 * data, and each call is wrapped by Guarded so an archive error is reported and the page goes on.
 * List notifications reach OnListNotify through the list's parent pane, and menu commands come
 * back to OnCommand as WM_COMMAND. Questions to the user and the export theme are injected through
 * SetQuestions and SetThemes, defaulting to the system dialogs and exportTheme.html.
 */
#include "WndArchSMS.h"

#include "ArchiveDatabase.h"
#include "ArchiveExport.h"
#include "WndArchFilter.h"

#include "ChatViewMenu.h"
#include "FileDialog.h"
#include "ListCtrl.h"
#include "Rect.h"
#include "Resources.h"
#include "SettingsStore.h"
#include "ThemeParser.h"
#include "WebBrowser.h"
#include "sys/Module.h"
#include "YesNoBox.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

namespace {

// The filter strip's height in pixels; the splitter starts right below it.
constexpr int kFilterHeight = 70;
constexpr int kDefaultSplitter = 200;
constexpr UINT kSplitterId = 1058;
constexpr UINT kListPaneId = 1056;

DialogTemplate Template()
{
    return {.size = QSize(400, 300), .style = WS_CHILD, .fontFace = QStringLiteral("Verdana"), .fontPoints = 8};
}

// Each kind keeps its own splitter position in the settings, for example "ARCH/Spliter/2" for
// conversations.
QString SplitterKey(int kind)
{
    return QStringLiteral("ARCH/Spliter/%1").arg(kind);
}

CWndArchSMS::Questions SystemQuestions(CWnd* owner)
{
    CWndArchSMS::Questions questions;
    questions.askYesNo = [owner](const QString& title, const QString& text) { return AskYesNo(owner, title, text); };
    questions.askSavePath = [owner](const QString& extension, const QString& filter) {
        // FALSE makes this a save dialog that asks before overwriting. Cancelling gives an empty
        // path, which ExportSelected takes as no export.
        CFileDialog dialog(FALSE, extension, QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, owner);
        return dialog.DoModal() == IDOK ? dialog.GetPathName() : QString();
    };
    questions.showError = [owner](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return questions;
}

// Runs an archive operation; a failure is logged and shown to the user, and answers false.
template <typename Operation> bool Guarded(Operation operation)
{
    try {
        operation();
        return true;
    } catch (const std::exception& error) {
        ReportArchiveError(error, QStringLiteral("Błąd archiwum: %1"));
        return false;
    }
}

// Runs an action of `owner` once the event loop turns after the first paint of `widget`, whose child it is; it goes
// with either of them.
class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget* widget, QObject* owner, std::function<void()> action)
        : QObject(widget), m_owner(owner), m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a paint of the watched widget counts. Once the owner is gone the condition never
        // holds, and the watcher lives on with its widget.
        if (event->type() == QEvent::Paint && watched == parent() && m_owner != nullptr) {
            watched->removeEventFilter(this);
            // A zero-delay timer with the owner as context runs the action after this paint, and
            // not at all if the owner is destroyed first.
            QTimer::singleShot(0, m_owner, std::move(m_action));
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QObject> m_owner;
    std::function<void()> m_action;
};

} // namespace

CWndArchSMS::CWndArchSMS(int kind, CArchiveDatabase& archive, ArchiveContactNames names, CWnd* parent)
    : COptionsDialog(IDD, parent), m_model(kind, archive, std::move(names)), m_archive(archive),
      m_pTheme(g_pThemeParser), m_questions(SystemQuestions(this))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    // The default builds a parser of exportTheme.html; ExportSelected calls it once per HTML
    // export.
    m_makeExportTheme = [] { return std::make_unique<CThemeParser>(QStringLiteral("exportTheme.html")); };
}

CWndArchSMS::~CWndArchSMS() = default;

void CWndArchSMS::SetThemes(const CThemeParser* preview, std::function<std::unique_ptr<CThemeParser>()> makeExportTheme)
{
    m_pTheme = preview;
    m_makeExportTheme = std::move(makeExportTheme);
}

void CWndArchSMS::SetQuestions(Questions questions)
{
    m_questions = std::move(questions);
}

BOOL CWndArchSMS::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    m_pListPane = std::make_unique<CWnd>();
    m_pListPane->Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, kListPaneId);
    // The list notifies its parent, the pane that holds it in the splitter; the page is the one that acts.
    m_pListPane->OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM lParam) { return OnListNotify(lParam); });
    m_pList = new CListCtrl;
    m_pList->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 10, 10), m_pListPane.get(),
                    IDC_LIST);
    auto* layout = new QVBoxLayout(m_pListPane.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pList);
    m_pBrowser = std::make_unique<CWebBrowser>();
    m_pBrowser->Create(QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, IDC_BROWSER);
    m_pViewMenu = std::make_unique<CChatViewMenu>(*this, *m_pBrowser);
    m_splitter.Create(WS_CHILD | WS_VISIBLE | CUISplitter::kHorizontal, this, m_pListPane.get(), m_pBrowser.get(),
                      kSplitterId, CRect(0, kFilterHeight, client.Width(), client.Height()));
    m_pFilter = std::make_unique<CWndArchFilter>(GetKind(), this);
    m_pFilter->Create(CWndArchFilter::IDD, this);
    m_pFilter->MoveWindow(0, 0, client.Width() - 5, kFilterHeight);
    m_pFilter->ShowWindow(SW_SHOW);
    m_pFilter->onApply = [this] { Refresh(); };
    // The stored position is applied now and also kept in m_nSplitterPos, until OnSize can apply
    // it to a page tall enough for it.
    m_nSplitterPos = kDefaultSplitter;
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetInt(SplitterKey(GetKind()), kDefaultSplitter, m_nSplitterPos);
    m_splitter.SetSplitterPos(m_nSplitterPos);
    ShowEmptyDocument();
    int column = 0;
    for (const ArchiveColumn& entry : CArchivePageModel::Columns(GetKind()))
        m_pList->InsertColumn(column++, QString::fromUtf8(entry.heading), LVCFMT_LEFT, entry.width);
    std::vector<ArchiveFilterEntry> entries;
    // A failing query leaves entries empty, so the combo box shows only "  < Całość >".
    Guarded([&] { entries = m_model.FilterEntries(); });
    m_pFilter->Fill(std::move(entries));
    // Counting the lines of every conversation in a large archive takes a while: the page is shown first, its list
    // still empty, and lists its rows right after its first paint.
    new FirstPaintWatcher(m_pList->viewport(), this, [this] {
        if (!m_bListed)
            Refresh();
    });
    return TRUE;
}

void CWndArchSMS::ApplyContact(const QString& contactId, const QString& netClass)
{
    // The selection before the change is kept, to tell whether the listed rows would differ.
    const ArchiveFilterEntry listed = m_pFilter->SelectedContact();
    m_pFilter->SelectContact(contactId, netClass);
    const ArchiveFilterEntry selected = m_pFilter->SelectedContact();
    // A page not yet listed lists what its filter selects; the same selection would list the same rows once more.
    if (!m_bListed || (selected.contactId == listed.contactId && selected.netClass == listed.netClass))
        return;
    Refresh();
}

void CWndArchSMS::Refresh()
{
    // The flag is set before the query, so the first-paint listing is skipped once any listing has
    // run, even a failed one.
    m_bListed = true;
    std::vector<ArchiveListRow> rows;
    const ArchiveFilterEntry contact = m_pFilter->SelectedContact();
    const QString search = m_pFilter->SearchText();
    Guarded([&] { rows = m_model.Rows(contact, search); });
    FillList(rows);
}

void CWndArchSMS::FillList(const std::vector<ArchiveListRow>& rows)
{
    // Updates are off while the list is rebuilt, so a large listing repaints only once.
    m_pList->setUpdatesEnabled(false);
    m_pList->DeleteAllItems();
    for (const ArchiveListRow& row : rows) {
        const int item = m_pList->InsertItem(m_pList->GetItemCount(), row.columns[0]);
        for (int column = 1; column < static_cast<int>(row.columns.size()); ++column)
            m_pList->SetItemText(item, column, row.columns[column]);
        // The id is stored as its unsigned 32-bit value, matching the first column's text.
        m_pList->SetItemData(item, static_cast<DWORD_PTR>(static_cast<uint32_t>(row.id)));
    }
    m_pList->setUpdatesEnabled(true);
}

int CWndArchSMS::FocusedRow() const
{
    // Only a row that is both focused and selected counts. A focused row the user has deselected
    // gives -1, and with it no preview, menu or export.
    return m_pList->GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED);
}

void CWndArchSMS::ShowPreview()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    // The id comes back from the first column's text: "4294967295" reads as 4294967295 and casts
    // to -1, the id it was written from.
    const auto id = static_cast<int32_t>(m_pList->GetItemText(row, 0).toUInt());
    QString html;
    // A failed preview leaves the previous one on screen.
    if (Guarded([&] { html = m_model.Preview(id, m_pTheme); }))
        SetPreview(html);
}

void CWndArchSMS::SetPreview(const QString& html)
{
    m_strPreview = html;
    if (CHtmlDocument* document = m_pBrowser->GetDocument())
        document->SetBodyInnerHtml(html);
}

void CWndArchSMS::ShowEmptyDocument()
{
    const QString document = CArchivePageModel::EmptyDocument(GetKind(), m_pTheme);
    const QString folder = m_pTheme != nullptr ? m_pTheme->ThemeFolder() : QString();
    // Only a conversation page with a theme folder loads relative to that folder, so relative
    // links in the theme's document resolve there. Every other page loads against about:blank.
    const bool themed = GetKind() == CArchivePageModel::kChats && !folder.isEmpty();
    m_pBrowser->LoadHtml(document, themed ? QUrl::fromLocalFile(folder) : QUrl(QStringLiteral("about:blank")));
}

void CWndArchSMS::DeleteSelected()
{
    std::vector<int32_t> ids;
    // Tracks the lowest selected row, so the selection returns to the same place after deletion.
    // For example, deleting rows 2 and 5 of 10 leaves 8 rows and selects row 2; deleting rows 8
    // and 9 selects the new last row, 7.
    int first = INT_MAX;
    for (int row = m_pList->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_pList->GetNextItem(row, LVNI_SELECTED)) {
        ids.push_back(static_cast<int32_t>(m_pList->GetItemText(row, 0).toUInt()));
        first = std::min(first, row);
    }
    // The question is asked only when something is selected. A refusal leaves both the archive and
    // the list as they were.
    if (!ids.empty() && !m_questions.askYesNo(QStringLiteral("Potwierdź"),
                                              QStringLiteral("Czy jesteś pewien, iz chcesz usunąć to co zaznaczono?")))
        return;
    Guarded([&] { m_model.Delete(ids); });
    // The list is read again after every delete, failed ones included, so it shows what the
    // archive holds.
    Refresh();
    // An emptied list gives -1 here, which SelectRow ignores.
    SelectRow(std::min(first, m_pList->GetItemCount() - 1));
}

void CWndArchSMS::SelectRow(int row)
{
    if (row < 0)
        return;
    // Every other selection is cleared first, so the list ends with one selected, focused row,
    // whose preview is then shown.
    for (int item = m_pList->GetNextItem(-1, LVNI_SELECTED); item >= 0;
         item = m_pList->GetNextItem(item, LVNI_SELECTED))
        m_pList->SetItemState(item, 0, LVIS_SELECTED);
    m_pList->SetItemState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    m_pList->EnsureVisible(row, FALSE);
    ShowPreview();
}

void CWndArchSMS::ExportSelected(bool html)
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    const auto id = static_cast<int32_t>(m_pList->GetItemText(row, 0).toUInt());
    const QString path = html ? m_questions.askSavePath(QStringLiteral("html"),
                                                        QStringLiteral("Hypertext (*.htm;*.html)|*.htm;*.html||"))
                              : m_questions.askSavePath(QStringLiteral("xml"),
                                                        QStringLiteral("eXtensible Markup Language (*.xml)|*.xml||"));
    if (path.isEmpty())
        return;
    QString document;
    const bool made = Guarded([&] {
        if (!html) {
            document = CArchiveExport::XmlDocument(m_archive, id);
            return;
        }
        // The export theme is made only for HTML and is released when the lambda returns.
        const std::unique_ptr<CThemeParser> theme = m_makeExportTheme();
        document = CArchiveExport::HtmlDocument(m_archive, id, *theme);
    });
    QString reason;
    // Guarded has already reported a failed build, so only a failed write gets this message with
    // the path and the file's reason.
    if (made && !CArchiveExport::WriteDocument(path, document, reason))
        m_questions.showError(QStringLiteral("Błąd"),
                              QStringLiteral("Nie można zapisać pliku %1.\n%2").arg(path, reason));
}

int CWndArchSMS::SplitterPos() const
{
    return m_splitter.GetSplitterPos();
}

BOOL CWndArchSMS::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    switch (id) {
    case ID_DELETE:
        DeleteSelected();
        return TRUE;
    case ID_EXPORT_HTML:
    case ID_EXPORT_XML:
        ExportSelected(id == ID_EXPORT_HTML);
        return TRUE;
    // Enter and Escape are handled here and do nothing, so they never reach COptionsDialog.
    case IDOK:
    case IDCANCEL:
        return TRUE;
    default:
        // Any other command goes first to the preview's view menu.
        if (m_pViewMenu != nullptr && m_pViewMenu->OnCommand(id))
            return TRUE;
        return COptionsDialog::OnCommand(wParam, lParam);
    }
}

void CWndArchSMS::OnSize(UINT type, int cx, int cy)
{
    COptionsDialog::OnSize(type, cx, cy);
    // OnSize can arrive before OnInitDialog has made the children; the filter strip, created after
    // the splitter, shows that they exist.
    if (m_pFilter == nullptr)
        return;
    m_pFilter->MoveWindow(0, 0, cx - 5, kFilterHeight);
    // std::max keeps the splitter's height from going negative when the page is shorter than the
    // strip.
    m_splitter.MoveWindow(0, kFilterHeight, cx, std::max(cy - kFilterHeight, 0));
    // The splitter keeps the preview's height when it grows; the stored position holds for the size the page is
    // first given, not for the template's.
    if (m_nSplitterPos > 0 && cy - kFilterHeight > m_nSplitterPos) {
        // For example, a stored 200 waits while the page is 250 high (180 below the strip), and is
        // applied once the page reaches 400 (330).
        m_splitter.SetSplitterPos(m_nSplitterPos);
        m_nSplitterPos = 0;
    }
}

LRESULT CWndArchSMS::OnListNotify(LPARAM lParam)
{
    const auto* notice = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (notice == nullptr || notice->hdr.idFrom != IDC_LIST)
        return 0;
    switch (notice->hdr.code) {
    case NM_CLICK:
    case LVN_ITEMACTIVATE:
    case LVN_KEYDOWN:
        ShowPreview();
        break;
    case NM_RCLICK:
        // The menu appears only over a focused, selected row, since each of its commands acts on
        // the selection or on the focused row.
        if (FocusedRow() >= 0)
            ShowRowMenu();
        break;
    default:
        break;
    }
    return 0;
}

void CWndArchSMS::ShowRowMenu()
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Usuń"))->setData(ID_DELETE);
    // Export is offered only on conversation pages; its commands pass the row id to the chat
    // export.
    if (GetKind() == CArchivePageModel::kChats) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("Eksport do HTML..."))->setData(ID_EXPORT_HTML);
        menu.addAction(QStringLiteral("Eksport do XML..."))->setData(ID_EXPORT_XML);
    }
    const QAction* chosen = menu.exec(QCursor::pos());
    if (chosen != nullptr)
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen->data().toUInt()), 0), 0);
}
