#include "WndFileFolder.h"

#include "BrowseForFolder.h"

#include "Edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 150;
constexpr int kMargin = 10;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 24;
constexpr int kLineHeight = 20;

QPushButton* AddButton(CWnd& dialog, const QString& text, UINT id, int left, int top)
{
    auto* button = new QPushButton(text, &dialog);
    button->setGeometry(left, top, kButtonWidth, kButtonHeight);
    button->setAutoDefault(false);
    CWnd::SetDlgCtrlID(button, id);
    return button;
}

void CreateControls(CWnd& dialog)
{
    auto* text = new QLabel(&dialog);
    text->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, 2 * kLineHeight);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    CWnd::SetDlgCtrlID(text, CWndFileFolder::IDC_TEXT);
    auto* label = new QLabel(QStringLiteral("Folder gdzie zapisać pliki:"), &dialog);
    label->setGeometry(kMargin, kMargin + 2 * kLineHeight + 4, kWidth - 2 * kMargin, kLineHeight);
    const int editTop = kMargin + 3 * kLineHeight + 6;
    auto* folder = new QLineEdit(&dialog);
    folder->setGeometry(kMargin, editTop, kWidth - 3 * kMargin - kButtonWidth, kButtonHeight);
    CWnd::SetDlgCtrlID(folder, CWndFileFolder::IDC_FOLDER);
    AddButton(dialog, QStringLiteral("&Przeglądaj"), CWndFileFolder::IDC_BROWSE, kWidth - kMargin - kButtonWidth,
              editTop);
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    const int right = kWidth - kMargin;
    AddButton(dialog, QStringLiteral("&Tak"), CWndFileFolder::IDC_YES, right - 3 * kButtonWidth - 2 * kMargin,
              buttonTop)
        ->setDefault(true);
    AddButton(dialog, QStringLiteral("&Nie"), CWndFileFolder::IDC_NO, right - 2 * kButtonWidth - kMargin, buttonTop);
    AddButton(dialog, QStringLiteral("&Anuluj"), CWndFileFolder::IDC_CANCEL, right - kButtonWidth, buttonTop);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Odbior plikow...");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndFileFolder::IDD,
                               dialog);
        return true;
    }();
}

} // namespace

CWndFileFolder::CWndFileFolder(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate();
}

CWndFileFolder::~CWndFileFolder() = default;

BOOL CWndFileFolder::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* text = qobject_cast<QLabel*>(GetDlgItem(IDC_TEXT)))
        text->setText(m_strText);
    if (auto* folder = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER)))
        folder->setText(m_strFolder);
    return TRUE;
}

BOOL CWndFileFolder::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_BROWSE:
        Browse();
        return TRUE;
    case IDC_YES:
        if (auto* folder = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER)))
            m_strFolder = folder->text();
        EndDialog(IDC_YES);
        return TRUE;
    case IDC_NO:
        EndDialog(IDC_NO);
        return TRUE;
    case IDC_CANCEL:
        EndDialog(IDC_CANCEL);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Enter outside a button chooses nothing: only the buttons end the dialog.
void CWndFileFolder::OnOK() {}

void CWndFileFolder::Browse()
{
    char16_t chosen[kBrowseForFolderBufferLength + 1] = {};
    if (!BrowseForFolder(this, reinterpret_cast<const char16_t*>(m_strFolder.utf16()), chosen))
        return;
    if (auto* folder = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER)))
        folder->setText(QString::fromUtf16(chosen));
}
