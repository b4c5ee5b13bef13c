#pragma once

#include "DirectUIItem.h"

#include <memory>
#include <vector>

class CWndDirectUI;

// A collapsible group of a task pane: a caption bar with an expand/collapse button above its items. It owns its
// items from AddItem on. Heights are computed on demand (`heightDirty`). User-interface thread only.
class PANELRY_EXPORT CDirectUIGroup
{
public:
    CDirectUIGroup(QString caption, CImageList* paneImageList, int* paneStyle);
    virtual ~CDirectUIGroup();
    CDirectUIGroup(const CDirectUIGroup&) = delete;
    CDirectUIGroup& operator=(const CDirectUIGroup&) = delete;

    // Appends an item, which the group then owns; answers its index.
    int AddItem(CDirectUIItem* item);
    // Deletes every item; the pane forgets an item under the mouse among them.
    void RemoveAllItems();
    void CalcHeight();
    void InternalCalcHeight(CDC* dc, int unused);
    // The first item that accepts the point (content coordinates); null while the group is collapsed.
    CDirectUIItem* HitTest(CPoint point);
    BOOL HitTestButton(CPoint point);
    void ToggleExpand();
    // Opens (nonzero) or closes the group; 1 when that changed its state.
    int Expand(int expand);
    // Enables or disables every item with the command id; nonzero when one changed and the group is open.
    int EnableItem(UINT itemCommandId, int enable);
    void ParseToolbar(CToolBar* toolBar);
    void OnDraw(CDC* dc, CRect groupRect, int unused, int offsetY, CWnd* pane);

    // Each of red, green and blue moved the fraction f of the way to 255; unchanged unless 0 < f <= 1.
    static COLORREF MakeXPColor(COLORREF color, double fraction);

    CImageList* imageList;
    QString name;
    int32_t height = 0;
    // Bit 0: the mouse is over the button.
    int32_t state = 0;
    std::vector<std::unique_ptr<CDirectUIItem>> items;
    int* pStyle;
    CRect buttonRect;
    int32_t collapsed = 0;
    int32_t heightDirty = 1;

private:
    friend class CWndDirectUI;
    // The pane the group was added to; null for a group of its own.
    CWndDirectUI* m_pPane = nullptr;
};
