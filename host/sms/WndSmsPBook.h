#pragma once

#include "Dialog.h"

#include <QString>

class CComboBox;
class CListCtrl;

// "Książka telefoniczna" (182, modal): recipients picked from the contacts that have a mobile number ("<Książka
// ZAQ>") or from the "*.pbook.xml" files of the profile folder. Rows show in the reverse of their source's order.
// On OK the result is the phones of the chosen rows, each followed by "; ".
class CWndSmsPBook : public CDialog
{
public:
    static constexpr UINT IDD = 182;
    static constexpr UINT IDC_LIST = 1000;
    static constexpr UINT IDC_BOOK = 3114;

    // `folder` holds the phone-book files; by default the profile folder.
    explicit CWndSmsPBook(CWnd* parent = nullptr, const QString& folder = QString());

    CListCtrl* List() const;
    CComboBox* Books() const;
    void OnBookChosen();

    QString m_strResult;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    QString m_strFolder;
};
