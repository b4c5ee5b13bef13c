#pragma once

#include "Wnd.h"

class QEventLoop;

struct CDataExchange
{
    BOOL m_bSaveAndValidate = FALSE;
    CWnd* m_pDlgWnd = nullptr;
};

// A dialog made from a template (Resources.h): a child window when the template has WS_CHILD, else a window of its
// own; modal through DoModal. Enter and Escape inside the dialog send IDOK and IDCANCEL, which call OnOK and
// OnCancel, except where the focused control takes them: a control whose WM_GETDLGCODE asks for every key gets both,
// a multi-line text box gets Enter, and Escape while it can be edited. Closing the window is IDCANCEL. The
// background is the brush that OnCtlColor answers for CTLCOLOR_DLG. DoModal answers -1 when the dialog ends without
// EndDialog (the program's exit ends every event loop) and, without showing it, once the exit has begun.
class ZAQUI_EXPORT CDialog : public CWnd
{
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    CDialog(const QString& templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(const QString& templateName, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    // The module whose templates come first when the dialog is made from a template id: a plug-in's dialog names its
    // own (ThisModule()), so that a template of the same id from another module is never taken. Null: the chain.
    void SetTemplateModule(HINSTANCE module) { m_hTemplateModule = module; }
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dataExchange);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    QString m_strTemplateName;
    CWnd* m_pParentWnd = nullptr;

private:
    BOOL CreateFromTemplate(const DialogTemplate* dialogTemplate, CWnd* parent);

    CFont m_templateFont;
    HINSTANCE m_hTemplateModule = nullptr;
    QEventLoop* m_pModalLoop = nullptr;
    int m_nModalResult = -1;
};
