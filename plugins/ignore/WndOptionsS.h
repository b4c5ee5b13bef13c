#pragma once

#include "OptionsDialog.h"

#include "zaq/zaqOptions.h"

class CIgnoreFilter;
class CListBox;

// The page "Ignorowanie" (template 9): the anti-spam question's four settings and the blocked keys, sorted, with
// "Usuń" to unblock the selected one. The settings are read when the page is made and written when it is saved;
// "Usuń" changes the list (and its file) at once.
class CWndOptionsS : public COptionsDialog
{
public:
    static constexpr UINT IDD = 9;
    static constexpr UINT IDC_ENABLED = 2000;
    static constexpr UINT IDC_QUESTION = 2001;
    static constexpr UINT IDC_ANSWER = 2002;
    static constexpr UINT IDC_UNLOCK = 2003;
    static constexpr UINT IDC_KEYS = 2004;
    static constexpr UINT IDC_REMOVE = 2005;

    CWndOptionsS(CWnd* parent, CIgnoreFilter& filter);

    void OptionsLoad() override;
    void OptionsSave() override;

    CListBox* Keys() const;
    void FillKeys();
    void OnRemove();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    QString EditText(UINT id) const;
    void SetEditText(UINT id, const QString& text);

    CIgnoreFilter& m_filter;
};

// "mutelist/Options": the page procedure; the page window lives in the record's userData from the first show.
int32_t OptionsPageProc(zaqOptionsPageEvent* event, intptr_t reserved);
