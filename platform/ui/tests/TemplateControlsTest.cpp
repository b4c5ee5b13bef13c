/*
 * Tests dialog templates. Each control line makes its class with the line's id, rectangle, text
 * and style, and the template's createControls function runs after the lines. A group box stays
 * beneath the other controls, and the order of the lines gives the tab order.
 * RegisterDialogTemplateOnce builds a template only once. A dialog takes the template registered
 * for its own module and otherwise falls back to the first registration of that id; EnableDlgItem
 * and IsDlgButtonChecked accept ids that name no control.
 */
#include "Button.h"
#include "ComboBox.h"
#include "Dialog.h"
#include "ListBox.h"
#include "ListCtrl.h"
#include "Static.h"
#include "TestModule.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Each test registers under its own template id.
constexpr UINT kTableTemplate = 5101;
constexpr UINT kOnceTemplate = 5102;
constexpr UINT kSharedTemplate = 5103;

// Control ids count up from 1100: kFrame is 1100, kLabel 1101, and so on up to kLog at 1112.
enum : UINT
{
    kFrame = 1100,
    kLabel,
    kRightLabel,
    kName,
    kPassword,
    kNotes,
    kCheck,
    kOk,
    kProgress,
    kLayerCheck,
    kList,
    kChoice,
    kLog,
    kLater,
};

// The frame's line comes after kLabel's, so the frame's place at the bottom of the stack cannot
// come from the order of the lines.
DialogTemplate TableTemplate()
{
    using enum ControlClass;
    return {.size = QSize(300, 260),
            .caption = QStringLiteral("Tabela"),
            .createControls = [](CWnd& dialog) { new QLabel(QStringLiteral("Dopisana"), &dialog); },
            .controls = {
                {kLabel, Label, QStringLiteral("Imię:"), QRect(10, 10, 60, 20)},
                {kFrame, GroupBox, QStringLiteral("Ramka"), QRect(5, 5, 290, 120)},
                {kRightLabel, Label, QStringLiteral("w prawo"), QRect(80, 10, 60, 20), SS_RIGHT},
                {kName, LineEdit, QStringLiteral("Ala"), QRect(10, 34, 120, 22)},
                {kPassword, LineEdit, {}, QRect(140, 34, 120, 22), ES_PASSWORD | ES_READONLY},
                {kNotes, TextEdit, QStringLiteral("notatki"), QRect(10, 60, 120, 40), ES_READONLY},
                {kCheck, CheckBox, QStringLiteral("Zaznacz"), QRect(140, 60, 120, 20), WS_DISABLED},
                {kOk, PushButton, QStringLiteral("OK"), QRect(140, 84, 70, 24), BS_DEFPUSHBUTTON},
                {kProgress, ProgressBar, {}, QRect(10, 130, 280, 16)},
                {kLayerCheck, Button, QStringLiteral("Warstwa"), QRect(10, 150, 120, 20), WS_TABSTOP | BS_AUTOCHECKBOX},
                {kList, ListCtrl, {}, QRect(10, 174, 130, 60), WS_TABSTOP | LVS_REPORT},
                {kChoice, ComboBox, {}, QRect(150, 174, 130, 22), WS_TABSTOP | CBS_DROPDOWNLIST},
                {kLog, ListBox, {}, QRect(150, 200, 130, 50), WS_VSCROLL},
            }};
}

class TableDialog : public CDialog
{
public:
    // RegisterDialogTemplateOnce calls TableTemplate only for the first dialog built, so several
    // tests can construct this class.
    TableDialog() : CDialog(kTableTemplate) { RegisterDialogTemplateOnce(TestModule(), kTableTemplate, TableTemplate); }
};

template <typename Control> Control* Item(const CWnd& dialog, UINT id)
{
    // qobject_cast answers nullptr when the child is not a Control, so a wrong class fails the
    // checks that follow.
    return qobject_cast<Control*>(dialog.GetDlgItem(id));
}

} // namespace

TEST(TemplateControls, EachLineMakesItsClassWithIdRectangleTextAndStyle)
{
    TableDialog dialog;
    ASSERT_TRUE(dialog.Create(kTableTemplate));

    const auto* label = Item<QLabel>(dialog, kLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Imię:"));
    EXPECT_EQ(label->geometry(), QRect(10, 10, 60, 20));
    // Without SS_RIGHT a label is left-aligned; both alignments are centred vertically.
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(Item<QLabel>(dialog, kRightLabel)->alignment(), Qt::AlignRight | Qt::AlignVCenter);

    EXPECT_EQ(Item<QLineEdit>(dialog, kName)->text(), QStringLiteral("Ala"));
    EXPECT_EQ(Item<QLineEdit>(dialog, kName)->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(Item<QLineEdit>(dialog, kName)->isReadOnly());
    EXPECT_EQ(Item<QLineEdit>(dialog, kPassword)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Item<QLineEdit>(dialog, kPassword)->isReadOnly());
    EXPECT_EQ(Item<QPlainTextEdit>(dialog, kNotes)->toPlainText(), QStringLiteral("notatki"));
    EXPECT_TRUE(Item<QPlainTextEdit>(dialog, kNotes)->isReadOnly());
    EXPECT_FALSE(Item<QCheckBox>(dialog, kCheck)->isEnabled());
    EXPECT_TRUE(Item<QPushButton>(dialog, kOk)->isDefault());
    EXPECT_EQ(Item<QProgressBar>(dialog, kProgress)->geometry(), QRect(10, 130, 280, 16));

    auto* layerCheck = dynamic_cast<CButton*>(dialog.GetDlgItem(kLayerCheck));
    ASSERT_NE(layerCheck, nullptr);
    // BS_TYPEMASK keeps only the button-type bits, dropping WS_TABSTOP and the other style bits.
    EXPECT_EQ(layerCheck->GetButtonStyle() & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(layerCheck->geometry(), QRect(10, 150, 120, 20));
    EXPECT_NE(dynamic_cast<CListCtrl*>(dialog.GetDlgItem(kList)), nullptr);
    EXPECT_NE(dynamic_cast<CComboBox*>(dialog.GetDlgItem(kChoice)), nullptr);
    EXPECT_EQ(dynamic_cast<CComboBox*>(dialog.GetDlgItem(kChoice))->geometry(), QRect(150, 174, 130, 22));
    EXPECT_NE(dynamic_cast<CListBox*>(dialog.GetDlgItem(kLog)), nullptr);

    const QList<QLabel*> labels = dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Direct children come in creation order, so the last label is the one made by createControls.
    EXPECT_EQ(labels.last()->text(), QStringLiteral("Dopisana")) << "the template's function runs after its lines";
}

TEST(TemplateControls, AFrameStaysBeneathTheControlsMadeBeforeItAndTheLinesGiveTheTabOrder)
{
    TableDialog dialog;
    ASSERT_TRUE(dialog.Create(kTableTemplate));
    const QList<QWidget*> children = dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // The frame was created after kLabel, yet it is the first child, which puts it beneath every
    // control.
    EXPECT_EQ(children.first(), dialog.GetDlgItem(kFrame)) << "the frame is the lowest child";

    QWidget* name = dialog.GetDlgItem(kName);
    // The focus chain follows the lines: kName, then kPassword, then kNotes.
    EXPECT_EQ(name->nextInFocusChain(), dialog.GetDlgItem(kPassword));
    EXPECT_EQ(dialog.GetDlgItem(kPassword)->nextInFocusChain(), dialog.GetDlgItem(kNotes));
}

TEST(TemplateControls, ATemplateIsMadeOnlyTheFirstTimeAndThisModuleIsTheCallersOwn)
{
    // A static lets the capture-free lambda count its calls.
    static int made = 0;
    const auto make = [] {
        ++made;
        return DialogTemplate{.size = QSize(100, 50), .caption = QStringLiteral("Raz")};
    };
    RegisterDialogTemplateOnce(ThisModule(), kOnceTemplate, make);
    RegisterDialogTemplateOnce(ThisModule(), kOnceTemplate, make);
    EXPECT_EQ(made, 1);
    ASSERT_NE(FindDialogTemplate(kOnceTemplate), nullptr);
    EXPECT_EQ(FindDialogTemplate(kOnceTemplate)->caption, QStringLiteral("Raz"));
    // ThisModule answers the module of the calling code, here the test program.
    EXPECT_EQ(ThisModule(), TestModule()) << "the test program, not the window layer's library";
}

TEST(TemplateControls, ADialogTakesTheTemplateOfItsOwnModuleBeforeAnEarlierOneOfTheSameId)
{
    // The three addresses act as three module handles; third is never registered.
    static const char first = 0, second = 0, third = 0;
    // Turns a tag's address into an HINSTANCE, so each tag stands for a separate module.
    const auto module = [](const char& tag) { return reinterpret_cast<HINSTANCE>(const_cast<char*>(&tag)); };
    const auto shared = [](const QString& caption, ControlClass kind) {
        return DialogTemplate{
            .size = QSize(100, 50), .caption = caption, .controls = {{kLabel, kind, caption, QRect(0, 0, 80, 20)}}};
    };
    RegisterDialogTemplate(module(first), kSharedTemplate, shared(QStringLiteral("Pierwszy"), ControlClass::Label));
    // The second module's template makes kLabel a check box, so the control's class, and not only
    // the caption, shows which template was used.
    RegisterDialogTemplate(module(second), kSharedTemplate, shared(QStringLiteral("Drugi"), ControlClass::CheckBox));

    const struct
    {
        HINSTANCE module;
        QString caption;
    } cases[] = {{module(second), QStringLiteral("Drugi")},
                 {module(first), QStringLiteral("Pierwszy")},
                 {module(third), QStringLiteral("Pierwszy")},
                 {nullptr, QStringLiteral("Pierwszy")}};
    // The second module finds its own template; the first module, the unregistered third and
    // nullptr all get the first registration.
    for (const auto& expected : cases) {
        CDialog dialog;
        dialog.SetTemplateModule(expected.module);
        ASSERT_TRUE(dialog.Create(kSharedTemplate));
        EXPECT_EQ(dialog.windowTitle(), expected.caption);
        const bool ownControl = expected.caption == u"Drugi" ? Item<QCheckBox>(dialog, kLabel) != nullptr
                                                             : Item<QLabel>(dialog, kLabel) != nullptr;
        EXPECT_TRUE(ownControl) << expected.caption.toStdString();
        dialog.DestroyWindow();
    }
    // Removes both registrations, so the shared id does not carry into other tests.
    UnregisterModuleResources(module(first));
    UnregisterModuleResources(module(second));
}

TEST(TemplateControls, ItemsAreEnabledAndButtonChecksReadById)
{
    TableDialog dialog;
    ASSERT_TRUE(dialog.Create(kTableTemplate));
    EnableDlgItem(dialog, kName, false);
    EXPECT_FALSE(dialog.GetDlgItem(kName)->isEnabled());
    EnableDlgItem(dialog, kName, true);
    EXPECT_TRUE(dialog.GetDlgItem(kName)->isEnabled());
    // An id with no control is ignored.
    EnableDlgItem(dialog, 9999, false);

    auto* layerCheck = dynamic_cast<CButton*>(dialog.GetDlgItem(kLayerCheck));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLayerCheck), BST_UNCHECKED);
    layerCheck->SetCheck(BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLayerCheck), BST_CHECKED);
    // An id with no control reads as 0.
    EXPECT_EQ(IsDlgButtonChecked(dialog, 9999), 0u);
}
