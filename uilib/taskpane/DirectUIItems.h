#pragma once

#include "DirectUIItem.h"

#include <vector>

// One link of a multi-link row.
struct PANELRY_EXPORT DirectUILink
{
    QString text;
    // Handed to the command's receiver with the command (see CDirectUIItems).
    QString argument;
    uint32_t commandId = 0;
    // Kept for the caller; the row does not read it.
    int32_t value = 0;
    // Bit 0: the mouse is over the link.
    int32_t flags = 0;
    // The caption's extent at the last paint, in content coordinates.
    CRect rect;
};

// Several links in one row of a task pane group, separated by commas. A click on a link posts WM_COMMAND to the
// pane's parent with wParam the link's command id and lParam a QString* holding a copy of the link's argument,
// which the receiver owns and deletes. The hover state of the links changes only when the mouse enters or leaves
// the row as a whole. A disabled row draws its links grey.
class PANELRY_EXPORT CDirectUIItems : public CDirectUIItem
{
public:
    CDirectUIItems();
    ~CDirectUIItems() override;

    // Appends a link; answers its index.
    int AddItem(const QString& linkText, UINT linkCommandId, const QString& argument, int value);

    HCURSOR GetCursor() override;
    int MouseItemLUp(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemLDown(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemOut(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemIn(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int EnableItem(int enable) override;
    BOOL HitTest(CPoint point) override;
    void OnDraw(CDC* dc, CRect itemRect, CImageList* imageList, int style, int unused, int offsetY,
                CWnd* pane) override;

    // Bit 2 (kDisabled): the row is disabled.
    int32_t linkFlags = 0;
    std::vector<DirectUILink> links;

    static HCURSOR m_hCursorHand;
};
