#pragma once

#include "OptionsDialog.h"

#include <functional>

// The import page of the archive window (dialog 183): the button that imports an older messenger's archive and the
// one for the other messenger's, which only checks the connection. Neither starts while any account is connected.
// User-interface thread only.
class CWndArchImp : public COptionsDialog
{
public:
    static constexpr UINT IDD = 183;
    static constexpr UINT IDC_IMPORT_TLEN = 3117;
    static constexpr UINT IDC_IMPORT_KONNEKTA = 3118;

    // The overall status of the protocols, the information box, and the import dialog run modally; the host's by
    // default.
    struct Actions
    {
        std::function<int()> overallStatus;
        std::function<void(const QString& title, const QString& text)> inform;
        std::function<void()> runImport;
    };

    CWndArchImp(Actions actions, CWnd* parent);
    ~CWndArchImp() override;

    // What a click on the button does.
    void OnImportButton(UINT id);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    Actions m_actions;
};
