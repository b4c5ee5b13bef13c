/*
 * Destroys its attached menu on destruction; owner-drawn item hooks are empty.
 */
#include "UIMenu.h"

CUIMenu::CUIMenu() = default;

CUIMenu::~CUIMenu()
{
    DestroyMenu();
}

void CUIMenu::DrawItem(LPDRAWITEMSTRUCT) {}

void CUIMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
