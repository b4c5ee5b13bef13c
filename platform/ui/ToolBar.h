#pragma once

#include "ImageList.h"
#include "Wnd.h"

#include <vector>

constexpr UINT AFX_IDW_TOOLBAR = 0xE800;

// A toolbar made from a toolbar resource (Resources.h): its buttons' command ids in order (separators included)
// and their pictures in an image list. It answers TB_COMMANDTOINDEX (wParam a command id: the button's index, -1
// when no button has it) and TB_GETIMAGELIST (the CImageList*, null before LoadToolBar). The library's windows use
// it hidden, as the source of their icons; it paints no buttons of its own.
class ZAQUI_EXPORT CToolBar : public CWnd
{
public:
    CToolBar();

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_TOOLBAR);
    // Loads the toolbar resource `id` and the bitmap resource of the same id from the first module that has the
    // toolbar; FALSE when either is missing.
    BOOL LoadToolBar(UINT id);

    int CommandToIndex(UINT commandId) const;
    CImageList* GetImageList();

private:
    std::vector<UINT> m_commandIds;
    CImageList m_imageList;
};
