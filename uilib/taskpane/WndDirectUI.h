#pragma once

#include "DirectUIGroup.h"

#include "ImageList.h"
#include "Wnd.h"

#include <memory>
#include <vector>

// The task pane: a child window that draws a vertical stack of collapsible groups of items (command links, text,
// edit fields, rows of links), tracks the mouse over group buttons and items, scrolls vertically, and turns clicks
// into commands. It is filled group by group, or from a menu resource (each popup a group, each entry a command
// link), and its items can take their icons from a toolbar resource. Without groups it shows the logo, if one is
// set, above the text "Brak danych". The pane owns its groups; `hoverItem` and `hoverGroup` are forgotten whenever
// items or groups go. User-interface thread only.
class PANELRY_EXPORT CWndDirectUI : public CWnd
{
public:
    static const QString windowClass;

    CWndDirectUI();
    ~CWndDirectUI() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    BOOL RegisterWindowClass();

    // Appends an expanded group; answers its index.
    int AddGroup(QString caption);
    // Appends an item to a group, which then owns it; 0 (the caller keeps the item) when there is no such group.
    int AddItem(int group, CDirectUIItem* item);
    BOOL AddItemCommand(int group, QString text, UINT commandId);
    BOOL ChangeGroupName(int group, QString caption);
    // The caption, or an empty string when there is no such group.
    const QString& GetGroupName(int group);
    int RemoveGroup(int group);
    void RemoveAll();
    int ExpandGroup(int group, int expand);
    void EnableItem(UINT commandId, int enable);
    // Replaces the groups with those of the menu resource; FALSE when it cannot be loaded.
    BOOL InitFromMenu(UINT menuId);
    // Makes the item icons from the toolbar resource's own pictures (bitmapId 0xFFFFFFFF) or from a bitmap resource
    // cut into `imageWidth`-wide images with `mask` transparent, and gives each item the icon of its command's
    // button. FALSE when a resource cannot be loaded, after which the pane may have no icons.
    BOOL SetToolbarImages(UINT toolBarId, UINT bitmapId, int imageListFlags, COLORREF mask, int imageWidth);
    // The picture shown when the pane has no groups; the caller keeps it alive.
    void SetLogo(HBITMAP bitmap);
    int SetStyle(int paneStyle);
    // The pane style (CWnd::GetStyle answers the window style).
    int GetStyle() const { return style; }

    int style = 3;
    CImageList imageList;
    HCURSOR handCursor;
    CDirectUIItem* hoverItem = nullptr;
    CDirectUIGroup* hoverGroup = nullptr;
    HBITMAP logo = nullptr;
    std::vector<std::unique_ptr<CDirectUIGroup>> groups;

protected:
    void InvalidateIfPossible();
    int GetOffsetX() const;
    int GetOffsetY() const;
    CDirectUIGroup* GetGroupByNumber(int index) const;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnVScroll(UINT code, UINT position, QWidget* scrollBar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

private:
    friend class CDirectUIGroup;
    // Called by a group before it deletes its items.
    void ForgetHoverItemOf(const CDirectUIGroup& group);
    CDirectUIGroup* AppendGroup(QString caption);
    void PaintEmpty(CDC* dc, const CRect& area);
    void UpdateScrollBar(int visibleHeight, int contentBottom, int offset);
};
