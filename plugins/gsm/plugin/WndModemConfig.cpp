#include "WndModemConfig.h"

#include "ReadPhoneMessages.h"
#include "WndSmsDownload.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"
#include "TemplateControls.h"
#include "mortar/Base64.h"

#include <QLabel>

#include <cstring>

namespace {

// 231 by 156 dialog units in Verdana 8.
constexpr int kWidth = 346;
constexpr int kHeight = 254;
constexpr int kMargin = 10;
constexpr int kHeaderHeight = 62;
constexpr int kBottomStrip = 50;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;

DialogTemplate Template()
{
    using enum ControlClass;
    const int buttonTop = kHeight - kBottomStrip + (kBottomStrip - kButtonHeight) / 2;
    const int frameWidth = kWidth - 2 * kMargin;
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Ustawienia"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {0, GroupBox, QStringLiteral("Telefon/Profil"), QRect(kMargin, kHeaderHeight, frameWidth, 110)},
                {CWndModemConfig::IDC_PROFILE,
                 ComboBox,
                 {},
                 QRect(2 * kMargin, kHeaderHeight + 26, frameWidth - 20, 24),
                 WS_TABSTOP | CBS_DROPDOWNLIST},
                {CWndModemConfig::IDC_STATUS, Label, {}, QRect(2 * kMargin, kHeaderHeight + 62, frameWidth - 20, 22)},
                {IDOK, Button, QStringLiteral("&Pobierz"),
                 QRect(kWidth - 2 * (kMargin + kButtonWidth), buttonTop, kButtonWidth, kButtonHeight),
                 WS_TABSTOP | BS_DEFPUSHBUTTON},
                {IDCANCEL, Button, QStringLiteral("&Zamknij"),
                 QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight),
                 WS_TABSTOP | BS_PUSHBUTTON},
            }};
}

} // namespace

CWndModemConfig::CWndModemConfig(std::vector<SmsProfileChoice> profiles, CWndSmsDownload& page, CWnd* parent)
    : CUIWin7Window(IDD, parent), m_profiles(std::move(profiles)), m_page(page)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    SetTemplateModule(ThisModule());
    m_bNoNavigation = TRUE;
    m_bNoMinSize = TRUE;
    // The texts as the window has always shown them.
    m_strTitle = QStringLiteral("Konfiguracja połaczenia");
    m_strDescription = QStringLiteral("Wybierz profil połączenia, którego chesz użyć.");
}

CWndModemConfig::~CWndModemConfig()
{
    StopReading();
}

CComboBox* CWndModemConfig::Profiles() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_PROFILE));
}

QString CWndModemConfig::StatusText() const
{
    const auto* status = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS));
    return status != nullptr ? status->text() : QString();
}

BOOL CWndModemConfig::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    for (const SmsProfileChoice& profile : m_profiles)
        Profiles()->AddString(profile.name);
    if (!m_profiles.empty())
        Profiles()->SetCurSel(0);
    return TRUE;
}

void CWndModemConfig::OnOK()
{
    if (!IsReading())
        StartReading();
}

// Closing now would free what the worker reports to.
void CWndModemConfig::OnCancel()
{
    if (!IsReading())
        CUIWin7Window::OnCancel();
}

void CWndModemConfig::StartReading()
{
    const int chosen = Profiles()->GetCurSel();
    if (chosen < 0 || chosen >= static_cast<int>(m_profiles.size()))
        return;
    const QByteArray block = lutBase64Decode(m_profiles[static_cast<size_t>(chosen)].config);
    if (block.size() < static_cast<qsizetype>(sizeof(GsmLinkConfig))) {
        SetStatus(QStringLiteral("Błędna konfiguracja profilu."));
        return;
    }
    m_page.ClearEntries();
    m_job = std::make_unique<SmsReadJob>();
    std::memcpy(&m_job->link, block.constData(), sizeof(GsmLinkConfig));
    EnableControls(false);
    m_worker = std::thread([this, job = m_job.get()] {
        const auto status = [this](const QString& text) {
            QMetaObject::invokeMethod(
                this, [this, text] { SetStatus(text); }, Qt::QueuedConnection);
        };
        const bool successful = ReadPhoneMessages(job->link, status, job->stop, job->entries);
        QMetaObject::invokeMethod(
            this, [this, successful] { FinishReading(successful); }, Qt::QueuedConnection);
    });
}

void CWndModemConfig::StopReading()
{
    if (!m_worker.joinable())
        return;
    m_job->stop = true;
    m_worker.join();
    m_job.reset();
}

void CWndModemConfig::SetStatus(const QString& text)
{
    if (auto* status = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS)))
        status->setText(text);
}

void CWndModemConfig::EnableControls(bool enable)
{
    for (const UINT id : {UINT(IDCANCEL), UINT(IDOK), IDC_PROFILE})
        EnableDlgItem(*this, id, enable);
}

void CWndModemConfig::FinishReading(bool successful)
{
    if (!m_worker.joinable())
        return;
    m_worker.join();
    if (successful) {
        SetStatus(QStringLiteral("Ładuję..."));
        m_page.ShowEntries(std::move(m_job->entries));
    }
    m_job.reset();
    SetStatus(QStringLiteral("Zakończono."));
    EnableControls(true);
    if (successful)
        EndDialog(IDOK);
}
