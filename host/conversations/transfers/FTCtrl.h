#pragma once

#include "FTNode.h"

#include "Brush.h"
#include "Font.h"
#include "Static.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CDC;

// The owner-drawn tree list of the file-transfer window: transfers as two-line rows with their files below, sorted by
// state and caption, with small clickable icon sets, sampled speeds and an empty-list picture.
//
// The rows live in this object from its construction, whether or not its window exists. Every access to a row goes
// under Lock(): the transfer services change rows from plug-in threads while the user-interface thread paints,
// samples and handles the mouse. Rows are never removed; a row's handle (from 1) finds it for the list's life.
// The window itself is user-interface thread only.
class CFTCtrl : public CStatic
{
public:
    // Mouse messages reported to the click callback.
    static constexpr UINT kLeftDown = 513;
    static constexpr UINT kLeftUp = 514;
    static constexpr UINT kLeftDoubleClick = 515;
    static constexpr UINT kRightDown = 516;
    static constexpr UINT kRightUp = 517;

    static constexpr int kTransferRowHeight = 64;
    static constexpr int kFileRowHeight = 32;
    static constexpr int kCaptionEnd = 140;

    // The row under the cursor, the list's parent window, the mouse message and the icon set under the cursor (or
    // null). Called on the user-interface thread without the lock held.
    using ClickCallback = std::function<void(CFTNode* row, CWnd* parent, UINT message, const CIconSet* iconSet)>;

    CFTCtrl();
    ~CFTCtrl() override;

    std::recursive_mutex& Lock() const { return m_lock; }

    // The following take the lock themselves.
    // The new row goes last under the row with the parent key, or under the root when no row has that key.
    CFTNode* AddRow(const QString& key, const QString& parentKey, const QString& caption, int32_t kind);
    // The same under a known parent (the root for null).
    CFTNode* AddChildRow(CFTNode* parent, const QString& key, const QString& caption, int32_t kind);
    CFTNode* FindRow(const QString& key) const;
    // A row's handle and the row of a handle (null for an unknown one).
    uint32_t HandleOf(const CFTNode* row) const;
    CFTNode* RowOf(uint32_t handle) const;
    void SampleSpeeds();
    // Orders every row's children by state, then caption ignoring case; equal rows keep their order.
    void SortRows();
    // The row and its icon set under a point of the last painting, looking into expanded rows only.
    CFTNode* HitTest(QPoint point, CIconSet** iconSet = nullptr) const;
    // The first selected row, depth-first.
    CFTNode* SelectedRow() const;
    const CFTNode* Root() const { return m_pRoot.get(); }

    void SetTextFont(int points, bool bold, bool italic, const QString& face, int quality);
    void SetClickCallback(ClickCallback callback) { m_clickCallback = std::move(callback); }
    void SetEmptyImage(const QImage& image) { m_emptyImage = image; }
    int LineHeight() const { return m_nLineHeight; }
    // Asks for a repaint on the user-interface thread; any thread.
    void RequestRepaint();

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
    int DrawRows(CDC& dc, CFTNode* row, int x, int y, int right);
    int DrawRow(CDC& dc, CFTNode& row, int x, int y, int right);
    void DrawIconSets(CDC& dc, CFTNode& row, int side, int x, int y);
    void PaintStatus(CDC& dc, const CFTNode& row, const CRect& area);
    void DrawEmptyList(CDC& dc, const CRect& client);
    void ResetScrollBar();
    void ClearSelection();
    void Report(CFTNode* row, UINT message, const CIconSet* iconSet);

    mutable std::recursive_mutex m_lock;
    ClickCallback m_clickCallback;
    CFont m_mainFont;
    CFont m_boldFont;
    CFont m_italicFont;
    COLORREF m_background = 0xFFFFFF;
    int m_nCornerRadius = 3;
    QImage m_emptyImage;
    int m_nTotalHeight = 0;
    bool m_bInScrollUpdate = false;
    int m_nLineHeight = 16;
    int m_nIndent = 8;
    int m_nMargin = 4;
    std::unique_ptr<CFTNode> m_pRoot;
    // Every row but the root, in the order made: a row's handle is its place here plus one.
    std::vector<std::unique_ptr<CFTNode>> m_rows;
};
