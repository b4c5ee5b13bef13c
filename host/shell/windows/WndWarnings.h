#pragma once

#include "WarningsList.h"

#include "Dialog.h"
#include "ImageList.h"

#include <QIcon>

class CUIListBoxEx;

// The warnings window (dialog 173): the warnings and user errors of the log sink in a list, each with the warning
// image. It pops up whenever one arrives; "OK" empties the list and hides it; closing only hides it. Made by the log
// window, which owns it. User-interface thread only.
class CWndWarnings : public CDialog
{
public:
    static constexpr UINT IDD = 173;
    static constexpr UINT IDC_WARNINGS_LIST = 3091;
    static constexpr int kImageSize = 32;

    CWndWarnings();
    ~CWndWarnings() override;

    // Creates the modeless window, hidden; a null parent makes it a window of its own on the desktop.
    BOOL Create(CWnd* parent = nullptr);

    // One warning as the log sink hands it over: added with image 0, and the window shown.
    void AddWarning(const QString& text);
    // Makes the list's image list of these icons, 32 by 32: image 0 is the warning image ("Image/Warning32").
    void SetImageList(const QList<QIcon>& images);

    const CWarningsList& Warnings() const { return m_warnings; }
    const CImageList& GetImageList() const { return m_images; }
    CUIListBoxEx* ListBox() const { return m_pList; }

protected:
    void DoDataExchange(CDataExchange* dataExchange) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    CWarningsList m_warnings;
    CImageList m_images;
    CUIListBoxEx* m_pList = nullptr;
};
