/*
 * Builds the import page and guards both import buttons with the overall protocol status from the
 * injected Actions. Only the first button's click can start the import dialog, and only while the
 * status is offline or unavailable; otherwise the user is told to disconnect.
 */
#include "WndArchImp.h"

#include "Resources.h"
#include "zaq/zaqTlen.h"

#include <QPushButton>

namespace {

constexpr int kStatusOffline = 0;
constexpr int kStatusUnavailable = 7;

DialogTemplate Template()
{
    using enum ControlClass;
    return {.size = QSize(420, 200),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {CWndArchImp::IDC_IMPORT_TLEN, PushButton,
                 QStringLiteral("Importuj archiwum ") + QString::fromUtf16(ZAQ_TLEN_DOMAIN) + QStringLiteral("..."),
                 QRect(10, 10, 260, 26)},
                {CWndArchImp::IDC_IMPORT_KONNEKTA, PushButton, QStringLiteral("Importuj archiwum konnekta..."),
                 QRect(10, 44, 260, 26)},
            }};
}

} // namespace

CWndArchImp::CWndArchImp(Actions actions, CWnd* parent) : COptionsDialog(IDD, parent), m_actions(std::move(actions))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndArchImp::~CWndArchImp() = default;

void CWndArchImp::OnImportButton(UINT id)
{
    // Without a status callback the status counts as unavailable, which lets the import go ahead.
    const int status = m_actions.overallStatus ? m_actions.overallStatus() : kStatusUnavailable;
    if (status != kStatusOffline && status != kStatusUnavailable) {
        m_actions.inform(
            QStringLiteral("Błąd"),
            id == IDC_IMPORT_TLEN
                ? QStringLiteral("Nie można dokonać importu archiwum tlenu jeśli jesteś połączony z siecią.")
                : QStringLiteral("Nie można dokonać importu archiwum konnekta jeśli jesteś połączony z siecią."));
        return;
    }
    // The second button has no import to run, so while offline its click does nothing further.
    if (id == IDC_IMPORT_TLEN && m_actions.runImport)
        m_actions.runImport();
}

BOOL CWndArchImp::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Both buttons are handled here, whatever the notification code, before COptionsDialog sees
    // them.
    if (id == IDC_IMPORT_TLEN || id == IDC_IMPORT_KONNEKTA) {
        OnImportButton(id);
        return TRUE;
    }
    return COptionsDialog::OnCommand(wParam, lParam);
}
