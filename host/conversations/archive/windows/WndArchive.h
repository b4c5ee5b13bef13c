#pragma once

#include "ArchiveContactNames.h"
#include "UIWin7Window.h"

#include <QString>

#include <memory>
#include <vector>

class CArchiveDatabase;
class COptionsDialog;
class CWndArchImp;
class CWndArchSMS;
class QPushButton;

// The archive window (dialog 156, "Archiwum"): the navigation list with conversations, single messages, SMS and the
// import, the chosen page right of it, and the button "&Zamknij", which hides the window while its close box
// destroys it. List pages are made on their first selection and then show the preselected contact. The Delete key
// deletes the selected rows of the shown page while the focus is in its list. Its place, size and the pages'
// splitter positions are kept in the settings. User-interface thread only.
class CWndArchive : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 156;
    static constexpr UINT kVirtualKeyDelete = 46;

    CWndArchive(CArchiveDatabase& archive, ArchiveContactNames names);
    ~CWndArchive() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The contact a page shows when it is made; empty for every contact.
    void SetPreselected(const QString& contactId, const QString& netClass);
    // Shows the page of a navigation key ("ARCH/R", "ARCH/W", "ARCH/S", "Import").
    void SelectPage(const QString& key);
    // The list page of a kind, null while it has no window.
    CWndArchSMS* ListPage(int kind) const;
    CWndArchImp* ImportPage() const;
    // The Delete key's procedure: on key-up with the focus in the shown list page's list, that page deletes.
    // True when the key was taken.
    bool OnDeleteKey(UINT message);

protected:
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;

private:
    struct Page;

    LRESULT OnSelectionNotice(LPARAM lParam);
    void ShowPage(Page& page, const QString& key, const QString& caption);
    void CreatePages();
    void PlaceWindow();
    void StorePlace();
    Page* ShownPage() const;

    CArchiveDatabase& m_archive;
    ArchiveContactNames m_names;
    std::vector<std::unique_ptr<Page>> m_pages;
    QString m_strContactId;
    QString m_strNetClass;
    QPushButton* m_pClose = nullptr;
};

extern CWndArchive* g_pWndArchive;

// Opens the archive window, making it when there is none, with the contact a newly made page shows.
void ShowArchiveWindow(const QString& contactId, const QString& netClass, CArchiveDatabase& archive,
                       const ArchiveContactNames& names);
// Stops a running import and destroys and deletes the archive window (at shutdown, before the archive closes).
void DestroyArchiveWindow();
