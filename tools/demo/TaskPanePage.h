#pragma once

#include "DemoPages.h"

#include "ACEdit.h"
#include "WndDirectUI.h"

#include "Bitmap.h"

#include <QTemporaryDir>

class QLabel;

// The demo page of the task pane and the auto-complete edit: a pane filled from a menu resource with icons from a
// toolbar resource, text, an edit field and a row of links, beside three fields that complete addresses, words
// after a comma and paths. The clicked commands are named in a line under the fields.
class CTaskPanePage : public COptionsDialog
{
public:
    CTaskPanePage();
    ~CTaskPanePage() override;

    BOOL OnInitDialog() override;
    void OptionsShow() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillPane();

    CWndDirectUI m_wndPane;
    CACEdit m_wndMail;
    CACEdit m_wndRecipients;
    CACEdit m_wndPath;
    QLabel* m_pStatus = nullptr;
    // The toolbar's pictures, written as a file because resources are files.
    QTemporaryDir m_pictures;
    bool m_bShown = false;
};

// Registers the page's template and resources and makes the page, not yet created.
DemoPage MakeTaskPanePage();
