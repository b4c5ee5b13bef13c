#pragma once

#include "Edit.h"

class CDirectUIItemEdit;

// The edit box of a task pane edit field, made when the mouse enters the field. It starts with the field's text,
// all selected, and keeps Enter, Escape, Delete and Ctrl keys from the dialog around it. When its window goes (on
// losing the focus, or when its owner destroys it) it hands its text to the owner with SetText, tells the owner it
// is gone and deletes itself.
class CInPlaceEdit2 : public CEdit
{
public:
    CInPlaceEdit2(QString initialText, CDirectUIItemEdit* owner);
    ~CInPlaceEdit2() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    QString initialText;
    CDirectUIItemEdit* owner;

protected:
    int OnCreate() override;
    void OnKillFocus(QWidget* newWindow) override;
    void OnDestroy() override;
};
