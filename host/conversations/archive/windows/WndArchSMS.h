#pragma once

#include "ArchivePageModel.h"
#include "OptionsDialog.h"
#include "UISplitter.h"

#include <functional>
#include <memory>

class CArchiveDatabase;
class CChatViewMenu;
class CListCtrl;
class CThemeParser;
class CWebBrowser;
class CWndArchFilter;

// One list page of the archive window (dialog 157) for one kind: the filter strip on top, the list of rows and the
// preview below it, split by a movable bar. A click, an activation or a key in the list previews the focused row;
// the row menu deletes rows and exports a conversation to HTML or XML. Database errors are logged and shown to
// the user, and the page stays usable. User-interface thread only.
class CWndArchSMS : public COptionsDialog
{
public:
    static constexpr UINT IDD = 157;
    static constexpr UINT IDC_LIST = 1057;
    static constexpr UINT IDC_BROWSER = 1059;
    static constexpr UINT ID_DELETE = 1001;
    static constexpr UINT ID_EXPORT_HTML = 1002;
    static constexpr UINT ID_EXPORT_XML = 1003;

    // What the page asks of the user; the system's dialogs by default.
    struct Questions
    {
        std::function<bool(const QString& title, const QString& text)> askYesNo;
        // The chosen file, or empty; `extension` without its dot, `filter` as CFileDialog takes it.
        std::function<QString(const QString& extension, const QString& filter)> askSavePath;
        std::function<void(const QString& title, const QString& text)> showError;
    };

    CWndArchSMS(int kind, CArchiveDatabase& archive, ArchiveContactNames names, CWnd* parent);
    ~CWndArchSMS() override;

    BOOL OnInitDialog() override;

    int GetKind() const { return m_model.GetKind(); }
    // The theme of the conversation preview (the host's chat theme by default) and the maker of the export theme.
    void SetThemes(const CThemeParser* preview, std::function<std::unique_ptr<CThemeParser>()> makeExportTheme);
    void SetQuestions(Questions questions);

    // Selects the contact in the filter of a page just made and lists its rows (unless the filter had it selected);
    // a page that has not listed its rows yet lists them with its first paint.
    void ApplyContact(const QString& contactId, const QString& netClass);
    // Lists the rows the filter asks for.
    void Refresh();
    // Whether the page has listed its rows: it does so right after its first paint, or earlier when refreshed.
    bool IsListed() const { return m_bListed; }
    // Shows the focused and selected row in the preview.
    void ShowPreview();
    // Asks, then deletes the selected rows and selects the row that took the first one's place.
    void DeleteSelected();
    void ExportSelected(bool html);

    int SplitterPos() const;
    CListCtrl& List() { return *m_pList; }
    CWndArchFilter& Filter() { return *m_pFilter; }
    CWebBrowser& Browser() { return *m_pBrowser; }
    // The body last given to the preview.
    const QString& PreviewHtml() const { return m_strPreview; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    LRESULT OnListNotify(LPARAM lParam);
    void ShowRowMenu();
    int FocusedRow() const;
    void SelectRow(int row);
    void FillList(const std::vector<ArchiveListRow>& rows);
    void ShowEmptyDocument();
    void SetPreview(const QString& html);

    CArchivePageModel m_model;
    CArchiveDatabase& m_archive;
    CUISplitter m_splitter;
    std::unique_ptr<CWndArchFilter> m_pFilter;
    std::unique_ptr<CWnd> m_pListPane;
    CListCtrl* m_pList = nullptr;
    std::unique_ptr<CWebBrowser> m_pBrowser;
    std::unique_ptr<CChatViewMenu> m_pViewMenu;
    const CThemeParser* m_pTheme = nullptr;
    std::function<std::unique_ptr<CThemeParser>()> m_makeExportTheme;
    Questions m_questions;
    QString m_strPreview;
    // The stored splitter position until the page has a size that holds it.
    int m_nSplitterPos = 0;
    bool m_bListed = false;
};
