#include "WndSetStatus.h"

#include "DescriptionManager.h"
#include "StatesMapper.h"

#include "ComboBox.h"
#include "sys/Module.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <cstring>

namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 350;
constexpr int kMargin = 10;
constexpr int kHeaderHeight = 56;
constexpr int kBottomStrip = 50;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kEditHeight = 90;

template <typename Control> Control* Place(CWnd& window, Control* control, UINT id, const QRect& geometry)
{
    control->setParent(&window);
    control->setGeometry(geometry);
    CWnd::SetDlgCtrlID(control, id);
    return control;
}

void AddDropDownList(CWnd& window, UINT id, const QRect& geometry)
{
    auto* combo = new CComboBox;
    combo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                  RECT{geometry.left(), geometry.top(), geometry.right() + 1, geometry.bottom() + 1}, &window, id);
}

void CreateControls(CWnd& window)
{
    const int inner = kWidth - 2 * kMargin;
    AddDropDownList(window, CWndSetStatus::IDC_STATUS, QRect(kMargin, kHeaderHeight, inner, kRowHeight));

    const int groupTop = kHeaderHeight + kRowHeight + kMargin;
    auto* group = new QGroupBox(QStringLiteral("Opis"), &window);
    group->setGeometry(kMargin, groupTop, inner, kRowHeight * 2 + kEditHeight + 3 * kMargin);
    int top = groupTop + kRowHeight - 4;
    AddDropDownList(window, CWndSetStatus::IDC_DESCRIPTIONS, QRect(2 * kMargin, top, inner - 2 * kMargin, kRowHeight));
    top += kRowHeight + kMargin / 2;
    auto* edit = Place(window, new QPlainTextEdit, CWndSetStatus::IDC_DESCRIPTION,
                       QRect(2 * kMargin, top, inner - 2 * kMargin, kEditHeight));
    edit->setTabChangesFocus(true);
    top += kEditHeight + kMargin / 2;
    auto* counter = Place(window, new QLabel, CWndSetStatus::IDC_COUNTER,
                          QRect(2 * kMargin, top, inner - 2 * kMargin, kRowHeight - 4));
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Place(window, new QCheckBox(QStringLiteral("Chroń opis")), CWndSetStatus::IDC_PROTECT,
          QRect(kMargin, groupTop + group->height() + kMargin / 2, inner, kRowHeight));

    const int buttonTop = kHeight - kBottomStrip + (kBottomStrip - kButtonHeight) / 2;
    Place(window, new QPushButton(QStringLiteral("&OK")), IDOK,
          QRect(kWidth - 2 * (kMargin + kButtonWidth), buttonTop, kButtonWidth, kButtonHeight))
        ->setDefault(true);
    Place(window, new QPushButton(QStringLiteral("&Anuluj")), IDCANCEL,
          QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight));
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Ustaw status");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndSetStatus::IDD,
                               dialog);
        return true;
    }();
}

} // namespace

QString DescriptionCounterText(int length, int limit)
{
    return QStringLiteral("Znaków: %1 z dostępnych: %2").arg(length).arg(limit);
}

CWndSetStatus::CWndSetStatus(CWnd* parent) : CUIWin7Window(IDD, parent)
{
    RegisterTemplate();
    m_bNoNavigation = TRUE;
    m_bNoMinSize = TRUE;
    m_strTitle = QStringLiteral("Stan");
}

CWndSetStatus::~CWndSetStatus() = default;

CComboBox* CWndSetStatus::StatusList() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_STATUS));
}

CComboBox* CWndSetStatus::DescriptionList() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_DESCRIPTIONS));
}

QPlainTextEdit* CWndSetStatus::DescriptionEdit() const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_DESCRIPTION));
}

QCheckBox* CWndSetStatus::ProtectBox() const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(IDC_PROTECT));
}

QLabel* CWndSetStatus::Counter() const
{
    return qobject_cast<QLabel*>(GetDlgItem(IDC_COUNTER));
}

BOOL CWndSetStatus::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    QObject::connect(DescriptionEdit(), &QPlainTextEdit::textChanged, this, [this] {
        KeepWithinLimit();
        UpdateCounter();
    });
    UpdateCounter();
    return TRUE;
}

void CWndSetStatus::FillStatusList()
{
    CComboBox* list = StatusList();
    list->ResetContent();
    for (const int32_t status : m_statuses)
        list->SetItemData(list->AddString(statusText(status)), static_cast<DWORD_PTR>(static_cast<uint32_t>(status)));
    KeepWithinLimit();
    UpdateCounter();
    SetWindowText(m_strCaption);
}

void CWndSetStatus::SetState(int32_t status, const QString& description, int protectEnabled, int protect)
{
    m_nProtectEnabled = protectEnabled;
    m_nProtect = protect;
    CComboBox* list = StatusList();
    int selected = -1;
    for (int index = 0; index < list->GetCount() && selected < 0; ++index)
        if (static_cast<int32_t>(list->GetItemData(index)) == status)
            selected = index;
    list->SetCurSel(selected);
    DescriptionEdit()->setPlainText(description);
    UpdateCounter();
    ProtectBox()->setEnabled(protectEnabled != 0);
    ProtectBox()->setChecked(protect != 0);
    if (g_pDescriptionManager != nullptr)
        g_pDescriptionManager->FillDescCombo(DescriptionList());
}

// The box holds at most the limit: what a paste brings beyond it is cut.
void CWndSetStatus::KeepWithinLimit()
{
    QPlainTextEdit* edit = DescriptionEdit();
    const QString text = edit->toPlainText();
    if (text.size() <= m_nDescriptionLimit)
        return;
    const QSignalBlocker blocker(edit);
    edit->setPlainText(text.left(std::max(m_nDescriptionLimit, 0)));
    edit->moveCursor(QTextCursor::End);
}

void CWndSetStatus::UpdateCounter()
{
    Counter()->setText(
        DescriptionCounterText(static_cast<int>(DescriptionEdit()->toPlainText().size()), m_nDescriptionLimit));
}

BOOL CWndSetStatus::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_DESCRIPTIONS && HIWORD(wParam) == CBN_SELCHANGE) {
        OnDescriptionPicked();
        return TRUE;
    }
    return CUIWin7Window::OnCommand(wParam, lParam);
}

// A predefined description replaces the text; the two first positions empty it.
void CWndSetStatus::OnDescriptionPicked()
{
    if (g_pDescriptionManager == nullptr)
        return;
    DescriptionEdit()->setPlainText(g_pDescriptionManager->PickDescription(DescriptionList(), QString()));
}

void CWndSetStatus::OnOK()
{
    Answer(true);
}

void CWndSetStatus::OnCancel()
{
    Answer(false);
}

void CWndSetStatus::Answer(bool confirmed)
{
    ShowWindow(SW_HIDE);
    if (m_pCallback == nullptr)
        return;
    zaqStatusChoice choice;
    std::memset(&choice, 0, sizeof(choice));
    choice.size = sizeof(zaqStatusChoice);
    std::u16string description;
    if (!confirmed) {
        choice.action = zaqStatusChoiceCancelled;
    } else {
        description = DescriptionEdit()->toPlainText().toStdU16String();
        CComboBox* list = StatusList();
        const int selected = list->GetCurSel();
        choice.action = zaqStatusChoiceConfirmed;
        choice.status = selected >= 0 ? static_cast<int32_t>(list->GetItemData(selected)) : -1;
        choice.description = description.c_str();
        choice.protect = ProtectBox()->isChecked() ? 1 : 0;
    }
    m_bAnswering = true;
    m_pCallback(&choice, 0);
    m_bAnswering = false;
}
