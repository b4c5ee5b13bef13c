#pragma once

#include "MyTreeNode.h"

#include "Font.h"
#include "Static.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class CDC;

// The owner-drawn participant list of a conference's chat page: a small tree of rows under an empty root, each row
// a rounded box 20 pixels high with its pictures and caption, sorted by value and then by name ignoring case before
// every paint. The rows exist from the list's construction, whether or not its window exists. User-interface thread
// only.
class CMyListCtrl : public CStatic
{
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kRowPitch = 25;
    static constexpr int kIconStep = 18;
    static constexpr int kIndent = 8;
    static constexpr int kMargin = 4;
    static constexpr COLORREF kBackground = 0xFFFFFF;
    static constexpr COLORREF kRowFill = 0xFFFFFF;
    static constexpr COLORREF kSelectedRowFill = 0xDEDEDE;
    static constexpr COLORREF kRowText = 0x000000;

    // Called on a left button press over a row, after the selection changed: the row, a copy of its id, 1 and the
    // list's parent window.
    using ClickCallback = std::function<void(CMyTreeNode* row, const QString& id, int clicks, CWnd* parent)>;

    CMyListCtrl();
    ~CMyListCtrl() override;

    // The new row goes last under the row with the parent key, or under the root when no row has that key.
    CMyTreeNode* AddRow(const QString& id, const QString& parentKey, const QString& displayName, int32_t sortValue);
    // The first row with exactly that id, depth-first from the root; an empty id finds the root itself.
    CMyTreeNode* FindRow(const QString& id) const;
    // Deletes the row's descendants and, unless it is the root, the row itself.
    void RemoveRow(CMyTreeNode* row, int repaint);
    // The first selected row, depth-first from `row`: the row, its children, then its following siblings.
    CMyTreeNode* FindSelectedNode(CMyTreeNode* row) const;
    // Orders every list of siblings by value and then by name ignoring case; equal rows keep their order.
    void SortRows();
    // The row whose last drawn box (counted from x = 4) holds the point, looking into expanded rows only.
    CMyTreeNode* HitTest(QPoint point) const;
    CMyTreeNode* Root() const { return m_pRoot.get(); }

    virtual void SetTextFont(int points, bool bold, bool italic, const QString& face, int quality);
    void SetClickCallback(ClickCallback callback) { m_clickCallback = std::move(callback); }
    int LineHeight() const { return m_nLineHeight; }

protected:
    void PreSubclassWindow() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT position, QWidget* scrollBar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    UINT OnGetDlgCode() override;

private:
    void PaintAll(CDC& target);
    int DrawRows(CDC& dc, CMyTreeNode* row, int x, int y, int right);
    int DrawRow(CDC& dc, CMyTreeNode& row, int x, int y, int right);
    void UpdateScrollRange();
    void ClearSelection();

    ClickCallback m_clickCallback;
    CFont m_font;
    int m_nTotalHeight = 0;
    bool m_bInScrollUpdate = false;
    int m_nLineHeight = 16;
    std::unique_ptr<CMyTreeNode> m_pRoot;
};
