#include "WndProfilePass.h"

#include "Banner.h"
#include "DialogPlacement.h"
#include "ProfileManager.h"
#include "ProfilePassword.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 330;
constexpr int kHeight = 184;
constexpr int kMargin = kDialogMargin;

void CreateControls(CWnd& window)
{
    auto* banner = new CBanner;
    banner->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, CWndProfilePass::kBannerHeight}, &window,
                   CWndProfilePass::IDC_BANNER);
    const int groupTop = CWndProfilePass::kBannerHeight + kMargin;
    auto* group = new QGroupBox(QStringLiteral("Hasło do profilu"), &window);
    group->setGeometry(kMargin, groupTop, kWidth - 2 * kMargin, 52);
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    password->setGeometry(2 * kMargin, groupTop + 20, kWidth - 4 * kMargin, 22);
    CWnd::SetDlgCtrlID(password, CWndProfilePass::IDC_PASSWORD);

    AddOkCancelButtons(window, QStringLiteral("OK"), kWidth, kHeight);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Zabezpieczony profil");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)),
                               CWndProfilePass::IDD, dialog);
        return true;
    }();
}

} // namespace

CWndProfilePass::CWndProfilePass(const CProfileManager& profiles, CSettingsStore& settings, CWnd* parent)
    : CDialog(IDD, parent), m_profiles(profiles), m_settings(settings)
{
    RegisterTemplate();
}

CWndProfilePass::~CWndProfilePass() = default;

BOOL CWndProfilePass::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (QWidget* password = GetDlgItem(IDC_PASSWORD))
        password->setFocus();
    if (auto* banner = dynamic_cast<CBanner*>(GetDlgItem(IDC_BANNER)))
        banner->SetTexts(QStringLiteral("Profil: ") + m_profiles.GetProfileName(),
                         QStringLiteral("Wprowadź hasło do profilu"), QString());
    PlaceStartupDialog(*this);
    return FALSE;
}

void CWndProfilePass::OnOK()
{
    auto* password = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD));
    const QString typed = password != nullptr ? password->text() : QString();
    if (ProfilePassword::Verify(m_settings, typed)) {
        EndDialog(IDOK);
        return;
    }
    ++m_nWrongAttempts;
    if (password != nullptr) {
        password->clear();
        password->setFocus();
    }
    if (auto* banner = dynamic_cast<CBanner*>(GetDlgItem(IDC_BANNER))) {
        banner->SetTexts(banner->GetText(0), banner->GetText(1),
                         QStringLiteral("Podane hasło jest BŁĘDNE (próba: %1).").arg(m_nWrongAttempts));
        banner->UpdateWindow();
    }
    if (m_nWrongAttempts > kMaxWrongAttempts)
        EndDialog(IDCANCEL);
}
