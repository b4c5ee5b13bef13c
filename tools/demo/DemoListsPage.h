#pragma once

#include "OptionsDialog.h"
#include "UIListBoxEx.h"
#include "UISeparator.h"
#include "UISplitter.h"

// The demo page of the list box and the splitter: a list with icons and word-wrapped rows beside a pane of notes,
// with a bar between them that the mouse drags.
class CDemoListsPage : public COptionsDialog
{
public:
    explicit CDemoListsPage(UINT templateId);
    ~CDemoListsPage() override;

    BOOL OnInitDialog() override;

private:
    CUISeparator m_caption;
    CImageList m_images;
    CUIListBoxEx m_list;
    CStatic m_notes;
    CUISplitter m_splitter;
};
