/*
 * Lays out two borrowed panes around a draggable bar, side by side or stacked. Create reparents
 * the panes and picks the orientation, and MoveVertPanes and MoveHorizPanes derive the bar's hit
 * rectangle and both pane rectangles from one bar coordinate. The remembered left width or bottom
 * height lets OnSize keep that pane's size. A drag runs from a press on the bar, through moves
 * that shift a rubber-band line in the parent, to the release that lays out the panes, or to
 * Escape, which drops it.
 */
#include "UISplitter.h"

#include "Resources.h"

#include <QRubberBand>

CUISplitter::CUISplitter() = default;

CUISplitter::~CUISplitter()
{
    delete m_pFeedback;
    // The pane windows go with the splitter's window; the pane objects stay with their owner.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        CWnd* pane = FromHandle(child);
        if (pane == nullptr ||
            (pane != m_pLeftPane && pane != m_pRightPane && pane != m_pTopPane && pane != m_pBottomPane))
            continue;
        pane->DestroyWindow();
        pane->setParent(nullptr);
    }
}

int CUISplitter::Create(DWORD style, CWnd* parent, CWnd* firstPane, CWnd* secondPane, UINT id, const RECT& rect,
                        UINT firstMinimum, UINT secondMinimum)
{
    if (!CStatic::Create(QString(), style, rect, parent, id))
        return 0;
    for (CWnd* pane : {firstPane, secondPane})
        if (Exists(pane))
            pane->SetParent(this);
    // Both minimum pairs take the same values, so a later switch of orientation starts with the
    // same limits.
    m_nLeftMin = m_nTopMin = firstMinimum;
    m_nRightMin = m_nBottomMin = secondMinimum;
    if (style & kVertical)
        InitVertSplitter(firstPane, secondPane, firstMinimum, secondMinimum);
    // With both bits the horizontal setup runs last and is the orientation that stays; with
    // neither, the splitter has none and lays nothing out.
    if (style & kHorizontal)
        InitHorizSplitter(firstPane, secondPane, firstMinimum, secondMinimum);
    return 1;
}

BOOL CUISplitter::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= SS_NOTIFY;
    return CStatic::PreCreateWindow(cs);
}

UINT CUISplitter::GetSplitterStyle() const
{
    if (m_bVert)
        return kVertical;
    return m_bHoriz ? kHorizontal : 0;
}

int CUISplitter::GetSplitterPos() const
{
    if (m_bVert)
        return m_rcLeft.right;
    return m_bHoriz ? m_rcBottom.top : 0;
}

CRect CUISplitter::Client() const
{
    CRect client;
    GetClientRect(&client);
    return client;
}

void CUISplitter::Fill(CWnd* shown, CWnd* hidden)
{
    if (Exists(hidden))
        hidden->ShowWindow(SW_HIDE);
    if (Exists(shown)) {
        const CRect client = Client();
        shown->MoveWindow(&client, TRUE);
    }
}

void CUISplitter::MoveVertPanes(int x)
{
    const CRect client = Client();
    const auto width = static_cast<int>(m_nBarWidth);
    // The hit rectangle is twice the bar width wide around x: with width 3 and x 101 the bar spans
    // 98 to 104, the left pane ends at 100 and the right one starts at 103.
    m_rcVertBar = CRect(x - width, client.top, x + width, client.bottom);
    if (Exists(m_pLeftPane)) {
        m_rcLeft = CRect(client.left, client.top, x - HalfBar(), client.bottom);
        m_pLeftPane->MoveWindow(&m_rcLeft, TRUE);
    }
    if (Exists(m_pRightPane)) {
        m_rcRight = CRect(m_rcLeft.right + width, client.top, client.right, client.bottom);
        m_pRightPane->MoveWindow(&m_rcRight, TRUE);
    }
}

void CUISplitter::MoveHorizPanes(int y)
{
    const CRect client = Client();
    const auto width = static_cast<int>(m_nBarWidth);
    m_rcHorizBar = CRect(0, y - width, client.right, y + width);
    // With width 3 and y 200 the bottom pane starts at 201 and the top pane ends at 198;
    // m_rcBottom is stored even without a bottom pane.
    m_rcBottom = CRect(client.left, y + HalfBar(), client.right, client.bottom);
    if (Exists(m_pBottomPane))
        m_pBottomPane->MoveWindow(&m_rcBottom, TRUE);
    if (Exists(m_pTopPane)) {
        m_rcTop = CRect(client.left, client.top, client.right, m_rcBottom.top - width);
        m_pTopPane->MoveWindow(&m_rcTop, TRUE);
    }
}

void CUISplitter::SetVertConstraint(CPoint& point) const
{
    const CRect client = Client();
    point.x = std::min<int>(point.x, client.right - static_cast<int>(m_nRightMin));
    // The minimum edge is applied last, so when both minimums exceed the width the left one wins;
    // with client 0..300 and minimums 50 and 80, x stays within 50..220.
    point.x = std::max<int>(point.x, client.left + static_cast<int>(m_nLeftMin));
}

void CUISplitter::SetHorizConstraint(CPoint& point) const
{
    const CRect client = Client();
    point.y = std::min<int>(point.y, client.bottom - static_cast<int>(m_nBottomMin));
    point.y = std::max<int>(point.y, client.top + static_cast<int>(m_nTopMin));
}

void CUISplitter::SetSplitterPos(int position)
{
    const CRect client = Client();
    if (m_bVert) {
        // The position is the left pane's right edge, taken without the minimum constraint; the
        // layout call adds half a bar so that MoveVertPanes puts that edge back at the position.
        m_rcLeft = CRect(client.left, client.top, position, client.bottom);
        m_nLeftWidth = m_rcLeft.Width();
        // A hidden pane stays hidden: the other keeps filling the splitter and the position waits for the show.
        if (m_bRightHidden)
            Fill(m_pLeftPane, m_pRightPane);
        else if (m_bLeftHidden)
            Fill(m_pRightPane, m_pLeftPane);
        else
            MoveVertPanes(position + HalfBar());
    } else if (m_bHoriz) {
        m_rcBottom = CRect(client.left, position, client.right, client.bottom);
        m_nBottomHeight = client.bottom - position;
        if (!m_bBottomHidden)
            MoveHorizPanes(position - HalfBar());
        else if (Exists(m_pTopPane))
            Fill(m_pTopPane, m_pBottomPane);
    }
}

void CUISplitter::OnSize(UINT type, int cx, int cy)
{
    CStatic::OnSize(type, cx, cy);
    // The left pane keeps its remembered width and the right pane takes the rest.
    if (m_bVert) {
        if (m_bRightHidden)
            Fill(m_pLeftPane, nullptr);
        else if (m_bLeftHidden)
            Fill(m_pRightPane, nullptr);
        else
            MoveVertPanes(m_nLeftWidth + HalfBar());
    } else if (m_bHoriz) {
        if (m_bBottomHidden) {
            Fill(m_pTopPane, nullptr);
            return;
        }
        // The bottom pane keeps its height: cy 400, height 100 and half bar 1 give y 299 and a
        // bottom top of 300, which the minimums may then move.
        CPoint point(0, cy - HalfBar() - m_nBottomHeight);
        SetHorizConstraint(point);
        MoveHorizPanes(point.y);
    }
}

void CUISplitter::InitVertSplitter(CWnd* left, CWnd* right, UINT leftMinimum, UINT rightMinimum)
{
    m_pLeftPane = left;
    m_pRightPane = right;
    m_nLeftMin = leftMinimum;
    m_nRightMin = rightMinimum;
    m_bVert = TRUE;
    m_bHoriz = FALSE;
    const CRect client = Client();
    // The first layout gives the left pane twice its minimum width: a minimum of 60 puts its right
    // edge at 120.
    m_rcLeft = CRect(client.left, client.top, 2 * static_cast<int>(m_nLeftMin), client.bottom);
    if (!m_bRightHidden) {
        MoveVertPanes(2 * static_cast<int>(m_nLeftMin) + HalfBar());
        m_nLeftWidth = m_rcLeft.Width();
    }
    if (m_bRightHidden) {
        m_rcVertBar.SetRectEmpty();
        Fill(m_pLeftPane, m_pRightPane);
    } else if (m_bLeftHidden) {
        m_rcVertBar.SetRectEmpty();
        Fill(m_pRightPane, m_pLeftPane);
    }
}

void CUISplitter::InitHorizSplitter(CWnd* top, CWnd* bottom, UINT topMinimum, UINT bottomMinimum)
{
    m_pTopPane = top;
    m_pBottomPane = bottom;
    m_nTopMin = topMinimum;
    m_nBottomMin = bottomMinimum;
    m_bHoriz = TRUE;
    m_bVert = FALSE;
    if (!m_bBottomHidden) {
        MoveHorizPanes(Client().bottom - HalfBar() - m_nBottomHeight);
        return;
    }
    m_rcHorizBar.SetRectEmpty();
    Fill(m_pTopPane, m_pBottomPane);
}

void CUISplitter::MakeVertSplitter()
{
    if (m_bVert)
        return;
    // A splitter made horizontal has no left and right panes yet, so the top and bottom panes
    // become them, with the stored left and right minimums.
    if (m_pLeftPane == nullptr && m_pRightPane == nullptr) {
        InitVertSplitter(m_pTopPane, m_pBottomPane, m_nLeftMin, m_nRightMin);
        return;
    }
    // Otherwise the switch needs both panes and a left rectangle from an earlier vertical layout,
    // whose right edge becomes the bar's place again.
    if (m_pLeftPane == nullptr || m_pRightPane == nullptr || m_rcLeft.IsRectEmpty())
        return;
    m_bVert = TRUE;
    m_bHoriz = FALSE;
    m_pLeftPane = m_pTopPane;
    m_pRightPane = m_pBottomPane;
    m_nLeftWidth = m_rcLeft.Width();
    MoveVertPanes(m_rcLeft.right + HalfBar());
}

void CUISplitter::MakeHorizSplitter()
{
    if (m_bHoriz)
        return;
    if (m_pTopPane == nullptr && m_pBottomPane == nullptr) {
        InitHorizSplitter(m_pLeftPane, m_pRightPane, m_nTopMin, m_nBottomMin);
        return;
    }
    if (m_pTopPane == nullptr || m_pBottomPane == nullptr || m_rcBottom.IsRectEmpty())
        return;
    m_bHoriz = TRUE;
    m_bVert = FALSE;
    // The bar's place comes from m_nBottomHeight as it stands, before that is reset to the height
    // of the stored bottom rectangle.
    CPoint point(0, Client().bottom - HalfBar() - m_nBottomHeight);
    SetHorizConstraint(point);
    m_nBottomHeight = m_rcBottom.Height();
    if (!m_bBottomHidden)
        MoveHorizPanes(point.y);
}

void CUISplitter::HideLeftPane()
{
    // Only in the vertical orientation, once, and only when the other pane can take the space.
    if (!m_bVert || m_bLeftHidden || !Exists(m_pRightPane))
        return;
    m_bLeftHidden = TRUE;
    m_rcVertBar.SetRectEmpty();
    Fill(m_pRightPane, m_pLeftPane);
}

void CUISplitter::HideRightPane()
{
    if (!m_bVert || m_bRightHidden || !Exists(m_pLeftPane))
        return;
    m_bRightHidden = TRUE;
    m_rcVertBar.SetRectEmpty();
    Fill(m_pLeftPane, m_pRightPane);
}

void CUISplitter::HideBottomPane()
{
    if (!m_bHoriz || m_bBottomHidden || !Exists(m_pBottomPane) || !Exists(m_pTopPane))
        return;
    m_bBottomHidden = TRUE;
    m_rcHorizBar.SetRectEmpty();
    Fill(m_pTopPane, m_pBottomPane);
}

void CUISplitter::ShowLeftPane()
{
    if (!m_bVert)
        return;
    m_bLeftHidden = FALSE;
    // The position comes back from m_rcLeft, which SetSplitterPos keeps updating while a pane is
    // hidden.
    m_nLeftWidth = m_rcLeft.Width();
    MoveVertPanes(m_rcLeft.right + HalfBar());
    if (Exists(m_pLeftPane))
        m_pLeftPane->ShowWindow(SW_SHOW);
}

void CUISplitter::ShowRightPane()
{
    if (!m_bVert)
        return;
    m_bRightHidden = FALSE;
    m_nLeftWidth = m_rcLeft.Width();
    MoveVertPanes(m_rcLeft.right + HalfBar());
    if (Exists(m_pRightPane))
        m_pRightPane->ShowWindow(SW_SHOW);
}

void CUISplitter::ShowBottomPane()
{
    if (!m_bHoriz)
        return;
    m_bBottomHidden = FALSE;
    if (!m_rcBottom.IsRectEmpty())
        m_nBottomHeight = m_rcBottom.Height();
    MoveHorizPanes(Client().bottom - HalfBar() - m_nBottomHeight);
    if (Exists(m_pBottomPane))
        m_pBottomPane->ShowWindow(SW_SHOW);
}

void CUISplitter::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bVert) {
        if (m_rcVertBar.PtInRect(point))
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        if (m_bVertTracking) {
            // The first call takes the line away at its old place, the second draws it at the new
            // one.
            DrawVertBar();
            // Only x counts; the drag rectangle moves by the clamped distance since the last
            // event.
            CPoint position = MakePtVert(point);
            SetVertConstraint(position);
            m_rcVertDrag.OffsetRect(position.x - m_ptVertLast.x, 0);
            DrawVertBar();
            m_ptVertLast = position;
        }
    } else if (m_bHoriz) {
        if (m_rcHorizBar.PtInRect(point))
            SetCursor(LoadCursor(nullptr, IDC_SIZENS));
        if (m_bHorizTracking) {
            DrawHorizBar();
            CPoint position = MakePtHoriz(point);
            SetHorizConstraint(position);
            m_rcHorizDrag.OffsetRect(0, position.y - m_ptHorizLast.y);
            DrawHorizBar();
            m_ptHorizLast = position;
        }
    }
    CStatic::OnMouseMove(flags, point);
}

void CUISplitter::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bVert && m_rcVertBar.PtInRect(point)) {
        // The drag rectangle starts as the splitter's window rectangle in screen coordinates, and
        // the feedback is placed relative to it.
        GetWindowRect(&m_rcVertDrag);
        m_bVertTracking = TRUE;
        m_ptVertLast = MakePtVert(point);
        DrawVertBar();
        // Capture keeps moves and the release coming when the pointer leaves the splitter, and
        // taking focus lets Escape reach PreTranslateMessage; the former focus is kept for a
        // cancel.
        SetCapture();
        m_hVertPrevFocus = ::SetFocus(this);
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        m_bVertButtonDown = TRUE;
    } else if (m_bHoriz && m_rcHorizBar.PtInRect(point)) {
        GetWindowRect(&m_rcHorizDrag);
        m_bHorizTracking = TRUE;
        m_ptHorizLast = MakePtHoriz(point);
        DrawHorizBar();
        SetCapture();
        m_hHorizPrevFocus = ::SetFocus(this);
        SetCursor(LoadCursor(nullptr, IDC_SIZENS));
        m_bHorizButtonDown = TRUE;
    }
    CStatic::OnLButtonDown(flags, point);
}

void CUISplitter::OnLButtonUp(UINT flags, CPoint point)
{
    // A release counts only for a drag that this control started with a press on the bar.
    if (m_bVertTracking && m_bVertButtonDown) {
        CPoint position = MakePtVert(point);
        SetVertConstraint(position);
        DrawVertBar();
        m_bVertTracking = FALSE;
        // The clamped release x is the bar's middle: the left pane ends half a bar before it, and
        // its width is remembered for later resizes.
        MoveVertPanes(position.x);
        m_nLeftWidth = m_rcLeft.Width();
        m_bVertButtonDown = FALSE;
        ReleaseCapture();
    } else if (m_bHorizTracking && m_bHorizButtonDown) {
        CPoint position = MakePtHoriz(point);
        SetHorizConstraint(position);
        DrawHorizBar();
        m_bHorizTracking = FALSE;
        MoveHorizPanes(position.y);
        m_nBottomHeight = m_rcBottom.Height();
        m_bHorizButtonDown = FALSE;
        ReleaseCapture();
    }
    CStatic::OnLButtonUp(flags, point);
}

BOOL CUISplitter::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        if (m_bVertTracking)
            CancelVertDrag();
        if (m_bHorizTracking)
            CancelHorizDrag();
    }
    return CStatic::PreTranslateMessage(msg);
}

void CUISplitter::CancelVertDrag()
{
    // Takes the feedback away and drops the drag; the panes keep the layout they had before it.
    DrawVertBar();
    ReleaseCapture();
    if (m_hVertPrevFocus != nullptr)
        ::SetFocus(m_hVertPrevFocus);
    m_bVertTracking = FALSE;
}

void CUISplitter::CancelHorizDrag()
{
    DrawHorizBar();
    ReleaseCapture();
    if (m_hHorizPrevFocus != nullptr)
        ::SetFocus(m_hHorizPrevFocus);
    m_bHorizTracking = FALSE;
}

void CUISplitter::DrawVertBar()
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    CRect origin;
    parent->GetWindowRect(&origin);
    CRect drag = m_rcVertDrag;
    // The screen rectangle is shifted by the parent's window origin into the parent's coordinates,
    // where the rubber band lives; without a parent nothing is drawn and the feedback state does
    // not change.
    drag.OffsetRect(-origin.left, -origin.top);
    OnDrawVertBar(drag);
}

void CUISplitter::DrawHorizBar()
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    CRect origin;
    parent->GetWindowRect(&origin);
    CRect drag = m_rcHorizDrag;
    drag.OffsetRect(-origin.left, -origin.top);
    OnDrawHorizBar(drag);
}

void CUISplitter::OnDrawVertBar(const CRect& drag)
{
    const auto width = static_cast<int>(m_nBarWidth);
    // m_rcVertBar.left plus the bar width is the bar's middle: a splitter at 10 in the parent,
    // middle 101 and width 3 give a line from 111 to 114.
    const int left = drag.left + m_rcVertBar.left + width;
    ToggleFeedback(CRect(left, drag.top, left + width, drag.bottom));
}

void CUISplitter::OnDrawHorizBar(const CRect& drag)
{
    // With y 200 and width 3 the line starts at 197 + 1 = 198 below the drag top.
    const int top = drag.top + m_rcHorizBar.top + HalfBar();
    ToggleFeedback(CRect(drag.left, top, drag.right, top + static_cast<int>(m_nBarWidth)));
}

void CUISplitter::ToggleFeedback(const CRect& bar)
{
    // An inverting pattern does not survive a compositing desktop: a rubber band over the parent stands for it.
    if (m_pFeedback == nullptr)
        m_pFeedback = new QRubberBand(QRubberBand::Line, parentWidget());
    // The band is made on first use, and made anew when the parent has deleted it, since the
    // guarded pointer then reads null; calls come in pairs, the first showing the band and the
    // next hiding it whatever rectangle it gets.
    m_bFeedbackShown = !m_bFeedbackShown;
    if (!m_bFeedbackShown) {
        m_pFeedback->hide();
        return;
    }
    m_pFeedback->setGeometry(bar.ToQRect());
    m_pFeedback->raise();
    m_pFeedback->show();
}
