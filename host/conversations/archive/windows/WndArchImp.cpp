#include "WndArchImp.h"

#include "Resources.h"
#include "sys/Module.h"
#include "zaq/zaqTlen.h"

#include <QPushButton>

namespace {

constexpr int kStatusOffline = 0;
constexpr int kStatusUnavailable = 7;

void CreateControls(CWnd& page)
{
    const struct
    {
        UINT id;
        QString caption;
        int top;
    } buttons[] = {
        {CWndArchImp::IDC_IMPORT_TLEN,
         QStringLiteral("Importuj archiwum ") + QString::fromUtf16(ZAQ_TLEN_DOMAIN) + QStringLiteral("..."), 10},
        {CWndArchImp::IDC_IMPORT_KONNEKTA, QStringLiteral("Importuj archiwum konnekta..."), 44},
    };
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(entry.caption, &page);
        button->setGeometry(10, entry.top, 260, 26);
        button->setAutoDefault(false);
        CWnd::SetDlgCtrlID(button, entry.id);
    }
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate page;
        page.size = QSize(420, 200);
        page.style = WS_CHILD;
        page.fontFace = QStringLiteral("Verdana");
        page.fontPoints = 8;
        page.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndArchImp::IDD,
                               page);
        return true;
    }();
}

} // namespace

CWndArchImp::CWndArchImp(Actions actions, CWnd* parent) : COptionsDialog(IDD, parent), m_actions(std::move(actions))
{
    RegisterTemplate();
}

CWndArchImp::~CWndArchImp() = default;

void CWndArchImp::OnImportButton(UINT id)
{
    const int status = m_actions.overallStatus ? m_actions.overallStatus() : kStatusUnavailable;
    if (status != kStatusOffline && status != kStatusUnavailable) {
        m_actions.inform(
            QStringLiteral("Błąd"),
            id == IDC_IMPORT_TLEN
                ? QStringLiteral("Nie można dokonać importu archiwum tlenu jeśli jesteś połączony z siecią.")
                : QStringLiteral("Nie można dokonać importu archiwum konnekta jeśli jesteś połączony z siecią."));
        return;
    }
    if (id == IDC_IMPORT_TLEN && m_actions.runImport)
        m_actions.runImport();
}

BOOL CWndArchImp::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == IDC_IMPORT_TLEN || id == IDC_IMPORT_KONNEKTA) {
        OnImportButton(id);
        return TRUE;
    }
    return COptionsDialog::OnCommand(wParam, lParam);
}
