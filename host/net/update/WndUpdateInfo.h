#pragma once

#include "Dialog.h"

#include <QString>

// The change log of an update found (dialog 176 "Aktualizacja"): an explanation, the change log in a read-only text
// box inside the group "Szczegóły", and the buttons "&OK" and "&Anuluj". User-interface thread only.
class CWndUpdateInfo : public CDialog
{
public:
    static constexpr UINT IDD = 176;
    static constexpr UINT IDC_CHANGELOG = 1004;

    explicit CWndUpdateInfo(CWnd* parent = nullptr);
    ~CWndUpdateInfo() override;

    // The change log shown, lines ending with CR LF.
    QString m_strChangelog;

protected:
    BOOL OnInitDialog() override;
};
