#pragma once

#include "PanelryExport.h"
#include "VLCTreeNode.h"

#include "Wnd.h"
#include "XImage.h"

// The selection notice the navigation list sends its parent (wParam 0, lParam a VLCSelectionNotice*).
constexpr UINT WM_VLC_SELECTION = WM_USER + 7;

// The owner-painted, string-keyed tree list of the navigation windows' left column. A left click selects one
// entry and tells the parent at once with the selection notice; entries are sorted by order and caption at every
// paint, children are indented, the entry under the mouse is underlined and the selected one is bold. The control
// owns every node and the invisible root. The hover node and the last selected node are forgotten when their
// nodes are deleted. User-interface thread only.
class PANELRY_EXPORT CVistaListControl : public CWnd
{
public:
    static const QString windowClass;

    CVistaListControl();
    ~CVistaListControl() override;

    CVLCTreeNode* InsertItem(const QString& key, const QString& parentKey, const QString& text, int style, int order,
                             void* ownerData);
    CVLCTreeNode* FindItem(QString key);
    CVLCTreeNode* FindItem(QString key, CVLCTreeNode* start);
    void SelectItem(const QString& key);
    CVLCTreeNode* GetFirstSelected(CVLCTreeNode* start);
    void DeleteNode(CVLCTreeNode* node, int redraw);
    void DeleteAll();
    void ToggleNode(CVLCTreeNode* node, int redraw);
    CVLCTreeNode* FindNodeByPoint(const CPoint& point);
    void SetBackgroundBitmap(QString path);
    virtual CVistaListControl& SetTextFont(long pointSize, int bold, int italic, const QString& faceName, int quality);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnMouseLeave() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;

    LOGFONTW logFont;
    CFont normalFont;
    CFont boldFont;
    CFont underlineFont;
    COLORREF backgroundColor = 0x00895C31;
    COLORREF textColor3 = 0x00FFFFFF;
    COLORREF textColor3Selected = 0x00FFFFFF;
    COLORREF textColor1Selected = 0x00FFFFFF;
    COLORREF textColor1 = 0x00FFFFFF;
    CxImage backgroundImage;
    int32_t contentHeight = 0;
    int32_t inResetScrollBar = 0;
    int32_t lineStep = 0;
    int32_t indent = 8;
    int32_t margin = 4;
    CVLCTreeNode* lastSelected = nullptr;
    CVLCTreeNode* hoverNode = nullptr;
    CVLCTreeNode* rootNode;

protected:
    BOOL DrawSubText(CVLCTreeNode* node, CDC* dc, CRect rect, CRect unused, int inset, QString& text, int unusedFlag);
    CVLCTreeNode* SetSelection(CVLCTreeNode* node, bool selected);
    CVLCTreeNode* SetHover(CVLCTreeNode* node);
    int CalcRect(CDC* dc, CVLCTreeNode* node, CRect rect, int unused, int& unusedOut);
    int DrawNodesRecursive(CDC* dc, CVLCTreeNode* node, int x, int y, CRect bound, int depth);
    void SortRecursive(CVLCTreeNode* first, CVLCTreeNode* parent);
    // Deletes a sibling list with every subtree below it.
    void DeleteNodeRecursive(CVLCTreeNode* first);
    void ResetScrollBar();
    CVLCTreeNode* FindNodeByPoint(const CPoint& point, CVLCTreeNode* start);

    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT position, QWidget* scrollBar) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC* dc) override;

private:
    void Forget(const CVLCTreeNode* node);
    void LoadLibraryPicture();
    bool Contains(const CVLCTreeNode* first, const CVLCTreeNode* node) const;
    void SendSelectionNotice(CVLCTreeNode* node);

    // The library's picture is decoded at the first paint: navigation windows are mostly made long before they are
    // shown, many never are.
    bool m_bLibraryPicturePending = true;
};
