#pragma once

#include "HostOptionsPage.h"

class CListCtrl;
class QMenu;

// The page of "ZAQ/Group/Plugz" ("Wtyczki", template 134): every plug-in the plug-in manager knows, grouped by
// category, with the details of the selected one and a menu to change its start mode, start or stop it, and open its
// about box or its web page. The manager keeps the list, the states and "plugsett.xml"; the page only calls it.
class CWndOptPlugins : public CHostOptionsPage
{
public:
    static constexpr UINT IDD = 134;
    static constexpr UINT IDC_LIST = 1022;
    static constexpr UINT IDC_DETAILS = 1023;
    static constexpr UINT ID_AUTO_START = 1201;
    static constexpr UINT ID_MANUAL_START = 1202;
    static constexpr UINT ID_START = 1203;
    static constexpr UINT ID_STOP = 1204;
    static constexpr UINT ID_ABOUT = 1205;
    static constexpr UINT ID_WEB_PAGE = 1206;

    explicit CWndOptPlugins(CWnd* parent);

    BOOL OnInitDialog() override;
    void OptionsLoad() override;
    void OptionsSave() override;

    CListCtrl* List() const;
    // The details of the selected row in the edit.
    void ShowDetails();
    // The context menu of the selected row (null when none is selected); the caller owns it.
    QMenu* BuildMenu();
    // Whether a plug-in's web address may be opened: http or https only.
    static bool IsWebAddress(const QString& address);
    // The details text of a plug-in.
    static QString DetailsText(const QString& name, const QString& fileName, const QString& author,
                               const QString& authorEmail, const QString& webPage, const QString& rights,
                               uint64_t version, const QString& description);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    // Runs a menu command on the selected row; false when it is none of the page's or no row is selected.
    bool RunCommand(UINT command);
};
