#pragma once

#include "ContactCtrl.h"
#include "Dialog.h"
#include "GlobalHotKey.h"
#include "HotKeyManager.h"
#include "MenuManager.h"
#include "Rect.h"
#include "StatusCtrl.h"
#include "UIToolTip.h"
#include "TrayManager.h"
#include "TrayTooltip.h"

#include <cstdint>
#include <memory>
#include <vector>

class CWndFileTransfers;
class CWndOptions;

// The main window (dialog 102): the menu bar "ZAQ/Menu/Main", the keys bound to the host's items, the command routing
// to the menu registry with the pending selection, power notices, and the position kept in the settings.
// User-interface thread only.
class CZAQDlg : public CDialog
{
public:
    static constexpr UINT IDD = 102;

    CZAQDlg();
    ~CZAQDlg() override;

    BOOL OnInitDialog() override;
    // Stores the position unless the window is minimised, removes the tray icon and releases the system-wide key.
    void SaveState();

    CTrayManager* TrayManager() const { return m_pTrayManager.get(); }
    CTrayTooltip* TrayTooltip() const { return m_pTrayTooltip.get(); }

    // Hidden: shown and brought to the front; visible: hidden.
    void ToggleVisible();
    void SetPendingSelection(MenuSelection selection) { m_pendingSelection = std::move(selection); }
    const MenuSelection& PendingSelection() const { return m_pendingSelection; }

    CContactCtrl& ContactList() { return m_wndContactList; }
    CStatusCtrl& StatusControl() { return m_wndStatusCtrl; }
    // The contact list's display flags, line limit of descriptions and font from the user-interface settings
    // (g_UiSettings), as the options window changed them; repaints the list.
    void ApplyUiSettings();
    // The hint tool-tip's text for one of its tools at a point in screen coordinates; empty shows nothing.
    QString OnHintNeedText(UINT toolId, const QPoint& screenPoint);

    // The options window, made by the start-up and deleted at shutdown; null until then.
    CWndOptions* m_pWndOptions = nullptr;
    // The file-transfer window with every transfer's rows, made with this object by the start-up and deleted at
    // shutdown; its window opens on demand.
    CWndFileTransfers* m_pWndFileTransfers = nullptr;

    // The stored rectangle moved, with its size, into the nearest of the monitors.
    static CRect PlacementRect(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<CRect>& monitors);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void changeEvent(QEvent* event) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;

private:
    static int KeyProc(CHotKeyManager::HotKey* hotKey, UINT message);
    void BindKeys();
    void PlaceFromSettings();
    void ApplyWindowKind();
    LRESULT OnMenuCommand(WPARAM position, LPARAM menu);
    LRESULT OnPowerBroadcast(WPARAM event);

    void RegisterRecallKey();
    void SetUpStatusControl();
    void SetUpContactList();
    void LayOutChildren();
    void SetUpHintToolTip();
    void OnContactListNotify(std::vector<CTreeNode*>& selection, UINT message);
    bool ActivateIconAt(CTreeNode* item);
    void ShowItemMenu(std::vector<CTreeNode*>& selection);
    void ReleaseHintImages();
    void AddTrayIcon();

    // The atom naming the system-wide key Win+W that brings the window back; 0 for none.
    ATOM m_nHotKeyAtom = 0;
    int32_t m_nStatusBeforeSuspend = 7;
    MenuSelection m_pendingSelection;
    CContactCtrl m_wndContactList;
    CStatusCtrl m_wndStatusCtrl;
    CUIToolTip m_hintToolTip;
    // The images the current hint names, lent to the tool-tip until the hint changes.
    std::vector<CUIToolTip::ImageHandle> m_hintImages;
    std::unique_ptr<CTrayManager> m_pTrayManager;
    std::unique_ptr<CTrayTooltip> m_pTrayTooltip;
};

extern CZAQDlg* g_pMainWnd;
