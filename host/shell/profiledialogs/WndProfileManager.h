#pragma once

#include "MessageBoxProc.h"

#include "Dialog.h"
#include "ImageList.h"

class CProfileManager;
class CUIListBoxEx;

// The profile chooser (dialog 130): the profiles with their pictures, OK to load the selected one (or a double
// click on it), "Dodaj" to add one through CWndProfileAdd. "Usuń" is shown disabled. The chosen index is -1 until the
// dialog ends with OK.
class CWndProfileManager : public CDialog
{
public:
    static constexpr UINT IDD = 130;
    static constexpr UINT IDC_PROFILES = 1000;
    static constexpr UINT IDC_REMOVE = 1002;
    static constexpr UINT IDC_ADD = 1003;

    explicit CWndProfileManager(CProfileManager& profiles, CWnd* parent = nullptr);
    ~CWndProfileManager() override;

    int GetChosenIndex() const { return m_nChosen; }
    // Shows the chooser's exclamation message boxes; a message box of the toolkit unless replaced.
    void SetMessageBoxProc(MessageBoxProc showExclamation);

    CUIListBoxEx* GetProfileList() const;
    const CImageList& GetImageList() const { return m_images; }

    void OnAddProfile();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    CProfileManager& m_profiles;
    CImageList m_images;
    MessageBoxProc m_showExclamation;
    int m_nChosen = -1;
};

// Puts the profiles `profiles` lists into `list`, one two-line item each with its picture (48 by 48) from `images`,
// which is made anew; each item's data is its index in the profile list.
void FillProfileList(const CProfileManager& profiles, CUIListBoxEx& list, CImageList& images);
