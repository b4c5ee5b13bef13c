#include "WndProfileAdd.h"

#include "DialogPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 206;
constexpr int kMargin = kDialogMargin;
constexpr int kRowHeight = 22;

void CreateControls(CWnd& window)
{
    const int inner = kWidth - 2 * kMargin;
    auto* nameGroup = new QGroupBox(QStringLiteral("Nazwa profilu"), &window);
    nameGroup->setGeometry(kMargin, kMargin, inner, 52);
    auto* name = new QLineEdit(&window);
    name->setGeometry(2 * kMargin, kMargin + 20, inner - 2 * kMargin, kRowHeight);
    CWnd::SetDlgCtrlID(name, CWndProfileAdd::IDC_NAME);

    const int optionsTop = kMargin + 52 + kMargin / 2;
    auto* optionsGroup = new QGroupBox(QStringLiteral("Opcje"), &window);
    optionsGroup->setGeometry(kMargin, optionsTop, inner, 88);
    auto* global = new QCheckBox(QStringLiteral("Profil w folderze aplikacji (globalny)"), &window);
    global->setGeometry(2 * kMargin, optionsTop + 20, inner - 2 * kMargin, kRowHeight);
    CWnd::SetDlgCtrlID(global, CWndProfileAdd::IDC_GLOBAL);
    auto* label = new QLabel(QStringLiteral("Opcje systemu plików:"), &window);
    label->setGeometry(2 * kMargin, optionsTop + 52, 140, kRowHeight);
    auto* fileSystem = new QComboBox(&window);
    fileSystem->addItems({QStringLiteral("Brak"), QStringLiteral("Szyfrowanie"), QStringLiteral("Kompresja")});
    fileSystem->setGeometry(2 * kMargin + 145, optionsTop + 52, inner - 3 * kMargin - 145, kRowHeight);
    CWnd::SetDlgCtrlID(fileSystem, CWndProfileAdd::IDC_FILE_SYSTEM);

    AddOkCancelButtons(window, QStringLiteral("&OK"), kWidth, kHeight);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Dodaj profil...");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndProfileAdd::IDD,
                               dialog);
        return true;
    }();
}

} // namespace

CWndProfileAdd::CWndProfileAdd(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate();
}

CWndProfileAdd::~CWndProfileAdd() = default;

CProfileInfo CWndProfileAdd::MakeRequest() const
{
    CProfileInfo request;
    request.name = m_strName;
    request.flags = m_bGlobal ? CProfileInfo::kCreateInProgramRoot : CProfileInfo::kCreateInUserRoot;
    if (m_nFileSystem == kEncryption)
        request.flags |= CProfileInfo::kEncrypted;
    else if (m_nFileSystem == kCompression)
        request.flags |= CProfileInfo::kCompressed;
    return request;
}

BOOL CWndProfileAdd::OnInitDialog()
{
    CDialog::OnInitDialog();
    PlaceStartupDialog(*this);
    return TRUE;
}

void CWndProfileAdd::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    auto* name = qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME));
    auto* fileSystem = qobject_cast<QComboBox*>(GetDlgItem(IDC_FILE_SYSTEM));
    auto* global = qobject_cast<QCheckBox*>(GetDlgItem(IDC_GLOBAL));
    if (name == nullptr || fileSystem == nullptr || global == nullptr)
        return;
    if (dataExchange->m_bSaveAndValidate) {
        m_strName = name->text();
        m_nFileSystem = fileSystem->currentIndex();
        m_bGlobal = global->isChecked() ? TRUE : FALSE;
    } else {
        name->setText(m_strName);
        fileSystem->setCurrentIndex(m_nFileSystem);
        global->setChecked(m_bGlobal != FALSE);
    }
}
