#pragma once

#include "PanelryExport.h"

#include "DC.h"
#include "Resources.h"

#include <QString>

class CImageList;
class CToolBar;
class CWnd;

// One entry of a task pane group, and the command link: a line of link-coloured text, with an optional icon from
// the pane's image list, that posts its command to the program's main window when it is clicked. The variants of
// DirectUIItemStatic.h, DirectUIItemEdit.h and DirectUIItems.h derive from it.
//
// The four mouse operations take a point, the content offset (x, y) and the pane window, and answer nonzero when
// the pane must repaint. The pane passes the point of a move in content coordinates (the client point moved down by
// the scroll position) and the point of a button press or release in client coordinates. `rect` is the hit
// rectangle of the last paint, in content coordinates. User-interface thread only.
class PANELRY_EXPORT CDirectUIItem
{
public:
    CDirectUIItem(QString text, UINT commandId, int image);
    // An item without text, image or command.
    CDirectUIItem();
    virtual ~CDirectUIItem();
    CDirectUIItem(const CDirectUIItem&) = delete;
    CDirectUIItem& operator=(const CDirectUIItem&) = delete;

    virtual HCURSOR GetCursor();
    virtual int MouseItemLUp(CPoint point, int offsetX, int offsetY, CWnd* pane);
    virtual int MouseItemLDown(CPoint point, int offsetX, int offsetY, CWnd* pane);
    virtual int MouseItemOut(CPoint point, int offsetX, int offsetY, CWnd* pane);
    virtual int MouseItemIn(CPoint point, int offsetX, int offsetY, CWnd* pane);
    // Answers 1 when the disabled state changed.
    virtual int EnableItem(int enable);
    // Takes the icon of the toolbar button with the item's command; the toolbar's first button lends none.
    virtual void ParseToolbar(CToolBar* toolBar);
    virtual BOOL HitTest(CPoint point);
    virtual void OnDraw(CDC* dc, CRect itemRect, CImageList* imageList, int style, int unused, int offsetY, CWnd* pane);
    virtual int GetItemHeight(CDC* dc, int style, int unused);
    virtual const QString& GetText();
    virtual void SetText(const QString& newText);

    // Bits of `flags`.
    static constexpr int32_t kHover = 1;
    static constexpr int32_t kDisabled = 4;

    int32_t flags = 0;
    QString text;
    int32_t image = -1;
    int32_t commandId = -1;
    CRect rect;
    int32_t cachedHeight = -1;

    static HCURSOR m_hCursorHand;

protected:
    // The enabling rule of every item, on the flags it is given.
    static int EnableFlags(int32_t& itemFlags, int enable);
};
