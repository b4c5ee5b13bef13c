/*
 * Reports the background as already erased without painting, so the parent's drawing shows
 * through.
 */
#include "UIToolBarCtrl.h"

CUIToolBarCtrl::CUIToolBarCtrl() = default;

CUIToolBarCtrl::~CUIToolBarCtrl() = default;

BOOL CUIToolBarCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}
