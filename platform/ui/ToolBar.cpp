/*
 * Loads a toolbar resource into a list of button command ids and an image list. It answers
 * TB_COMMANDTOINDEX and TB_GETIMAGELIST from them through handlers that the constructor registers.
 * Until LoadToolBar succeeds, the first message answers -1 and the second answers null.
 */
#include "ToolBar.h"

#include "Bitmap.h"

#include <algorithm>

CToolBar::CToolBar()
{
    OnMessage(TB_COMMANDTOINDEX, [this](WPARAM wParam, LPARAM) {
        return static_cast<LRESULT>(CommandToIndex(static_cast<UINT>(wParam)));
    });
    OnMessage(TB_GETIMAGELIST, [this](WPARAM, LPARAM) {
        return reinterpret_cast<LRESULT>(m_imageList.GetSafeHandle() != nullptr ? &m_imageList : nullptr);
    });
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CWnd::Create(QString(), QString(), style, CRect(), parent, id);
}

BOOL CToolBar::LoadToolBar(UINT id)
{
    const HINSTANCE module = AfxFindResourceHandle(id, RT_TOOLBAR);
    const ToolBarTemplate* toolBar = FindToolBarTemplate(module, id);
    if (toolBar == nullptr || toolBar->buttonSize.isEmpty())
        return FALSE;
    CBitmap bitmap;
    QImage picture;
    if (!picture.loadFromData(LoadResourceData(module, RT_BITMAP, id)) || !bitmap.CreateFromImage(picture))
        return FALSE;
    const auto buttons = std::count_if(toolBar->commandIds.begin(), toolBar->commandIds.end(),
                                       [](UINT commandId) { return commandId != 0; });
    // The old images are dropped before the new list is built, but the command ids are replaced
    // only after the list and its bitmap both succeed. The initial capacity counts only the
    // non-zero command ids.
    m_imageList.DeleteImageList();
    if (!m_imageList.Create(toolBar->buttonSize.width(), toolBar->buttonSize.height(), ILC_COLOR32,
                            static_cast<int>(buttons), 1) ||
        m_imageList.Add(&bitmap, CLR_NONE) < 0)
        return FALSE;
    m_commandIds = toolBar->commandIds;
    return TRUE;
}

int CToolBar::CommandToIndex(UINT commandId) const
{
    // Indexes count every entry, separators included: for ids {100, 0, 101}, command 101 gives 2
    // and command 102 gives -1.
    const auto found = std::find(m_commandIds.begin(), m_commandIds.end(), commandId);
    return found == m_commandIds.end() ? -1 : static_cast<int>(found - m_commandIds.begin());
}

CImageList* CToolBar::GetImageList()
{
    return m_imageList.GetSafeHandle() != nullptr ? &m_imageList : nullptr;
}
