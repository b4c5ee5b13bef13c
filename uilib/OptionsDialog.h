#pragma once

#include "PanelryExport.h"
#include "UIScalableDialog.h"

class CxImage;

// The base of every options page and contact-properties page: a white scrolling page with a title, a one-line
// description and an icon, which Enter and Escape do not close. The hosting window calls the six options
// operations; the meaning of their pointer argument is agreed between a page and its host.
class PANELRY_EXPORT COptionsDialog : public CUIScalableDialog
{
public:
    COptionsDialog(const QString& templateName, CWnd* parent);
    COptionsDialog(UINT templateId, CWnd* parent);
    ~COptionsDialog() override;

    void OnOK() override;
    void OnCancel() override;
    virtual void OptionsLoad();
    virtual void OptionsLoad(void* data);
    virtual void OptionsSave();
    virtual void OptionsSave(void* data);
    virtual void OptionsShow();
    virtual void OptionsHide();

    QString m_strDescription;
    QString m_strTitle;
    // An image of the host's image store; not owned.
    CxImage* m_pIcon = nullptr;

protected:
    HBRUSH OnCtlColor(CDC* dc, QWidget* control, UINT kind) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
};
