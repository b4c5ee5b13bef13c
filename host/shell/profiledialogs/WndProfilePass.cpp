/*
 * Builds the password dialog from a template registered under its dialog id, and checks each OK
 * against the settings store through ProfilePassword::Verify. The template places a group box and
 * a password edit under the banner strip, and CreateControls adds the banner and the OK and Cancel
 * buttons. OnInitDialog writes the profile's name on the banner. OnOK then either ends the dialog
 * with IDOK or counts the miss, and once the limit is passed it cancels.
 */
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

// The banner at the top and the buttons at the bottom, around the password's lines.
void CreateControls(CWnd& window)
{
    auto* banner = new CBanner;
    banner->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, CWndProfilePass::kBannerHeight}, &window,
                   CWndProfilePass::IDC_BANNER);
    AddOkCancelButtons(window, QStringLiteral("OK"), kWidth, kHeight);
}

DialogTemplate Template()
{
    using enum ControlClass;
    // Everything under the banner starts one margin below it. The edit sits 20 units into the
    // group box and one more margin in from each side of the box.
    const int groupTop = CWndProfilePass::kBannerHeight + kMargin;
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Zabezpieczony profil"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls,
            .controls = {
                {0, GroupBox, QStringLiteral("Hasło do profilu"), QRect(kMargin, groupTop, kWidth - 2 * kMargin, 52)},
                {CWndProfilePass::IDC_PASSWORD,
                 LineEdit,
                 {},
                 QRect(2 * kMargin, groupTop + 20, kWidth - 4 * kMargin, 22),
                 ES_PASSWORD},
            }};
}

} // namespace

CWndProfilePass::CWndProfilePass(const CProfileManager& profiles, CSettingsStore& settings, CWnd* parent)
    : CDialog(IDD, parent), m_profiles(profiles), m_settings(settings)
{
    // The template function itself is passed, not a built template, so the layout is only produced
    // when registration needs it.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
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
    // FALSE tells the dialog framework that focus was already put on the password box, so it
    // should not move focus to the first control.
    return FALSE;
}

void CWndProfilePass::OnOK()
{
    auto* password = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD));
    const QString typed = password != nullptr ? password->text() : QString();
    // The store is passed writable, and the tests show that an accepted plain stored password is
    // kept afterwards as a hash.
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
        // The first two lines are written back as they are, so only the third line, the attempt
        // count, changes. UpdateWindow repaints it at once.
        banner->SetTexts(banner->GetText(0), banner->GetText(1),
                         QStringLiteral("Podane hasło jest BŁĘDNE (próba: %1).").arg(m_nWrongAttempts));
        banner->UpdateWindow();
    }
    // With kMaxWrongAttempts at 3, the dialog stays open through three misses and the fourth one
    // cancels it.
    if (m_nWrongAttempts > kMaxWrongAttempts)
        EndDialog(IDCANCEL);
}
