/*
 * Builds the new-profile dialog from a registered template and places it as a start-up dialog.
 * DoDataExchange moves the name, the file-system choice and the global flag between its controls
 * and its members. MakeRequest then turns those members into a profile-creation request. The order
 * of the combo box's items is what makes its index match kNoOption, kEncryption and kCompression.
 */
#include "WndProfileAdd.h"

#include "DialogPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 206;
constexpr int kMargin = kDialogMargin;
constexpr int kRowHeight = 22;

void CreateControls(CWnd& window)
{
    using enum ControlClass;
    const int inner = kWidth - 2 * kMargin;
    // The options group starts below the 52-high name group plus half a margin: 10 + 52 + 5 = 67.
    const int optionsTop = kMargin + 52 + kMargin / 2;
    const TemplateControl lines[] = {
        {0, GroupBox, QStringLiteral("Nazwa profilu"), QRect(kMargin, kMargin, inner, 52)},
        {CWndProfileAdd::IDC_NAME, LineEdit, {}, QRect(2 * kMargin, kMargin + 20, inner - 2 * kMargin, kRowHeight)},
        {0, GroupBox, QStringLiteral("Opcje"), QRect(kMargin, optionsTop, inner, 88)},
        {CWndProfileAdd::IDC_GLOBAL, CheckBox, QStringLiteral("Profil w folderze aplikacji (globalny)"),
         QRect(2 * kMargin, optionsTop + 20, inner - 2 * kMargin, kRowHeight)},
        {0, Label, QStringLiteral("Opcje systemu plików:"), QRect(2 * kMargin, optionsTop + 52, 140, kRowHeight)},
    };
    CreateTemplateControls(window, lines);
    // The file-system list is created directly and given IDC_FILE_SYSTEM afterwards, so GetDlgItem
    // finds it like the template's controls. Its three items take the indexes 0, 1 and 2.
    auto* fileSystem = new QComboBox(&window);
    fileSystem->addItems({QStringLiteral("Brak"), QStringLiteral("Szyfrowanie"), QStringLiteral("Kompresja")});
    // It starts 5 to the right of the 140-wide label, at x 165, and is 300 − 30 − 145 = 125 wide,
    // ending at x 290.
    fileSystem->setGeometry(2 * kMargin + 145, optionsTop + 52, inner - 3 * kMargin - 145, kRowHeight);
    CWnd::SetDlgCtrlID(fileSystem, CWndProfileAdd::IDC_FILE_SYSTEM);

    AddOkCancelButtons(window, QStringLiteral("&OK"), kWidth, kHeight);
}

DialogTemplate Template()
{
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Dodaj profil..."),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls};
}

} // namespace

CWndProfileAdd::CWndProfileAdd(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndProfileAdd::~CWndProfileAdd() = default;

CProfileInfo CWndProfileAdd::MakeRequest() const
{
    CProfileInfo request;
    request.name = m_strName;
    // The global box picks the program root over the user root. For example, global with index 1
    // gives kCreateInProgramRoot with kEncrypted, while index 0 or any other value adds no
    // file-system flag.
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
    // Placed after the base initialisation, so the size it fixes is the dialog's size at that
    // point.
    PlaceStartupDialog(*this);
    return TRUE;
}

void CWndProfileAdd::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    auto* name = qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME));
    auto* fileSystem = qobject_cast<QComboBox*>(GetDlgItem(IDC_FILE_SYSTEM));
    auto* global = qobject_cast<QCheckBox*>(GetDlgItem(IDC_GLOBAL));
    // If any of the three controls is missing or of another class, qobject_cast gives null and
    // nothing is exchanged in either direction.
    if (name == nullptr || fileSystem == nullptr || global == nullptr)
        return;
    // Saving reads the controls into the members; otherwise the members fill the controls.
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
