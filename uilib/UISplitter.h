#pragma once

#include "PanelryExport.h"

#include "Static.h"

#include <QPointer>

class QRubberBand;

// A child control holding two panes with a movable bar between them: side by side (vertical splitter: left and
// right pane) or one above the other (horizontal splitter: top and bottom pane). The left button drags the bar
// within the panes' minimum sizes, Escape cancels a drag; the panes keep their size when the splitter is resized
// (the left pane its width, the bottom pane its height); one pane can be hidden so that the other fills the
// splitter; the orientation can be switched and each orientation keeps its own position. The panes are borrowed:
// Create makes them children of the splitter, whose own background shows in the gap. User-interface thread only.
class PANELRY_EXPORT CUISplitter : public CStatic
{
public:
    // Orientation bits of the style given to Create.
    static constexpr DWORD kVertical = 0x1;
    static constexpr DWORD kHorizontal = 0x2;

    CUISplitter();
    ~CUISplitter() override;

    // Creates the splitter window with the panes in it, the first one left (and top), the second one right (and
    // bottom), with their minimum distances from the edges. 1, or 0 when the window could not be created.
    int Create(DWORD style, CWnd* parent, CWnd* firstPane, CWnd* secondPane, UINT id, const RECT& rect,
               UINT firstMinimum = 0, UINT secondMinimum = 0);

    // kVertical or kHorizontal; 0 before Create.
    UINT GetSplitterStyle() const;
    // The left pane's right edge (vertical) or the bottom pane's top edge (horizontal); 0 before Create.
    int GetSplitterPos() const;
    void SetSplitterPos(int position);
    void HideLeftPane();
    void HideRightPane();
    void HideBottomPane();
    void ShowLeftPane();
    void ShowRightPane();
    void ShowBottomPane();
    void MakeVertSplitter();
    void MakeHorizSplitter();

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

    CWnd* m_pLeftPane = nullptr;
    CWnd* m_pRightPane = nullptr;
    CWnd* m_pTopPane = nullptr;
    CWnd* m_pBottomPane = nullptr;
    UINT m_nLeftMin = 0;
    UINT m_nRightMin = 0;
    UINT m_nTopMin = 0;
    UINT m_nBottomMin = 0;
    UINT m_nBarWidth = 3;
    int m_nLeftWidth = 0;
    int m_nBottomHeight = 0;
    CRect m_rcLeft;
    CRect m_rcRight;
    CRect m_rcTop;
    CRect m_rcBottom;
    CRect m_rcVertBar;
    CRect m_rcHorizBar;
    CRect m_rcVertDrag;
    CRect m_rcHorizDrag;
    BOOL m_bHoriz = FALSE;
    BOOL m_bVert = FALSE;
    BOOL m_bVertButtonDown = FALSE;
    BOOL m_bVertTracking = FALSE;
    BOOL m_bRightHidden = FALSE;
    BOOL m_bHorizButtonDown = FALSE;
    BOOL m_bHorizTracking = FALSE;
    BOOL m_bBottomHidden = FALSE;
    BOOL m_bLeftHidden = FALSE;
    CPoint m_ptVertLast;
    CPoint m_ptHorizLast;
    QPointer<QWidget> m_hVertPrevFocus;
    QPointer<QWidget> m_hHorizPrevFocus;

private:
    static bool Exists(const CWnd* pane) { return pane != nullptr && pane->GetSafeHwnd() != nullptr; }
    static CPoint MakePtVert(const CPoint& point) { return CPoint(point.x, 0); }
    static CPoint MakePtHoriz(const CPoint& point) { return CPoint(0, point.y); }
    int HalfBar() const { return static_cast<int>(m_nBarWidth / 2); }
    CRect Client() const;
    void InitVertSplitter(CWnd* left, CWnd* right, UINT leftMinimum, UINT rightMinimum);
    void InitHorizSplitter(CWnd* top, CWnd* bottom, UINT topMinimum, UINT bottomMinimum);
    void MoveVertPanes(int x);
    void MoveHorizPanes(int y);
    void SetVertConstraint(CPoint& point) const;
    void SetHorizConstraint(CPoint& point) const;
    // Hides one pane and lets the other fill the splitter.
    void Fill(CWnd* shown, CWnd* hidden);
    void DrawVertBar();
    void DrawHorizBar();
    void OnDrawVertBar(const CRect& drag);
    void OnDrawHorizBar(const CRect& drag);
    // The drag feedback: drawing it twice at one place takes it away again.
    void ToggleFeedback(const CRect& bar);
    void CancelVertDrag();
    void CancelHorizDrag();

    // Owned by the parent window, which may go first.
    QPointer<QRubberBand> m_pFeedback;
    bool m_bFeedbackShown = false;
};
