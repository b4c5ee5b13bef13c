#pragma once

#include "Dialog.h"

// The about box (dialog 100): over a light gradient it shows the program's icon, name and build, the time it was
// built and the credits. Shown modally.
class CAboutDlg : public CDialog
{
public:
    static constexpr UINT IDD = 100;

    CAboutDlg();
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;

    // "Quarn (AMD64) - Kompilacja: " with the build number, the last part of the host's version.
    static QString BuildTitle();

protected:
    void OnPaint() override;
};
