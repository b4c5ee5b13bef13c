/*
 * Builds and runs the dialog that asks where to save the files a peer offers. Template lays out
 * the offer text, the folder edit, the chooser button and three answer buttons. OnInitDialog fills
 * the text and the edit from m_strText and m_strFolder, and OnCommand ends the dialog with the id
 * of the button pressed. m_strFolder takes the edit's text only when yes is pressed; the chooser
 * writes into the edit alone.
 */
#include "WndFileFolder.h"

#include "BrowseForFolder.h"

#include "Button.h"
#include "Edit.h"
#include "Resources.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The pixel layout of the dialog; every control rectangle is derived from these values.
constexpr int kWidth = 400;
constexpr int kHeight = 150;
constexpr int kMargin = 10;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 24;
constexpr int kLineHeight = 20;

// The offer's text is shown as it stands, never as markup.
void ShowTextAsPlainText(CWnd& dialog)
{
    qobject_cast<QLabel*>(dialog.GetDlgItem(CWndFileFolder::IDC_TEXT))->setTextFormat(Qt::PlainText);
}

DialogTemplate Template()
{
    using enum ControlClass;
    // Below the two text lines and the label: 10 + 3 * 20 + 6 = 76.
    const int editTop = kMargin + 3 * kLineHeight + 6;
    // 150 - 10 - 24 = 116 is the button row's top; with right = 390, yes starts at 100, no at 200
    // and cancel at 300.
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    const int right = kWidth - kMargin;
    return {
        .size = QSize(kWidth, kHeight),
        .caption = QStringLiteral("Odbior plikow..."),
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .createControls = ShowTextAsPlainText,
        .controls = {
            {CWndFileFolder::IDC_TEXT, Paragraph, {}, QRect(kMargin, kMargin, kWidth - 2 * kMargin, 2 * kLineHeight)},
            {0, Label, QStringLiteral("Folder gdzie zapisać pliki:"),
             QRect(kMargin, kMargin + 2 * kLineHeight + 4, kWidth - 2 * kMargin, kLineHeight)},
            {CWndFileFolder::IDC_FOLDER,
             LineEdit,
             {},
             QRect(kMargin, editTop, kWidth - 3 * kMargin - kButtonWidth, kButtonHeight)},
            {CWndFileFolder::IDC_BROWSE, PushButton, QStringLiteral("&Przeglądaj"),
             QRect(kWidth - kMargin - kButtonWidth, editTop, kButtonWidth, kButtonHeight)},
            {CWndFileFolder::IDC_YES, PushButton, QStringLiteral("&Tak"),
             QRect(right - 3 * kButtonWidth - 2 * kMargin, buttonTop, kButtonWidth, kButtonHeight), BS_DEFPUSHBUTTON},
            {CWndFileFolder::IDC_NO, PushButton, QStringLiteral("&Nie"),
             QRect(right - 2 * kButtonWidth - kMargin, buttonTop, kButtonWidth, kButtonHeight)},
            {CWndFileFolder::IDC_CANCEL, PushButton, QStringLiteral("&Anuluj"),
             QRect(right - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight)},
        }};
}

} // namespace

CWndFileFolder::CWndFileFolder(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndFileFolder::~CWndFileFolder() = default;

BOOL CWndFileFolder::OnInitDialog()
{
    // The base call comes first so the controls exist before they are filled.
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
        // Only this branch reads the edit, so no and cancel end with m_strFolder unchanged.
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
        // Any other command goes to the base dialog.
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Enter outside a button chooses nothing: only the buttons end the dialog.
void CWndFileFolder::OnOK() {}

void CWndFileFolder::Browse()
{
    // Zero-filled, with room for a terminating zero beyond the chooser's length.
    char16_t chosen[kBrowseForFolderBufferLength + 1] = {};
    // Starts from m_strFolder, the folder as proposed, rather than the edit's current text; a
    // cancelled choice leaves the edit as it was.
    if (!BrowseForFolder(this, reinterpret_cast<const char16_t*>(m_strFolder.utf16()), chosen))
        return;
    if (auto* folder = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER)))
        folder->setText(QString::fromUtf16(chosen));
}
