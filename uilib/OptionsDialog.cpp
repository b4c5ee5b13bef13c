/*
 * Supplies the page base's defaults: the load, save, show and hide operations do nothing, and
 * empty OnOK and OnCancel keep Enter and Escape from closing the page.
 */
#include "OptionsDialog.h"

#include "Color.h"
#include "PaintDC.h"

COptionsDialog::COptionsDialog(const QString& templateName, CWnd* parent) : CUIScalableDialog(templateName, parent) {}

COptionsDialog::COptionsDialog(UINT templateId, CWnd* parent) : CUIScalableDialog(templateId, parent) {}

COptionsDialog::~COptionsDialog() = default;

void COptionsDialog::OnOK() {}
void COptionsDialog::OnCancel() {}
void COptionsDialog::OptionsLoad() {}
void COptionsDialog::OptionsLoad(void*) {}
void COptionsDialog::OptionsSave() {}
void COptionsDialog::OptionsSave(void*) {}
void COptionsDialog::OptionsShow() {}
void COptionsDialog::OptionsHide() {}

HBRUSH COptionsDialog::OnCtlColor(CDC*, QWidget*, UINT)
{
    // Controls get the stock white brush, matching the white fill in OnPaint.
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

BOOL COptionsDialog::OnEraseBkgnd(CDC*)
{
    // Answering TRUE skips erasing; OnPaint fills the whole client area.
    return TRUE;
}

void COptionsDialog::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
}
