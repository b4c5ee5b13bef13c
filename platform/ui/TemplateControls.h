#pragma once

#include "UiExport.h"
#include "WinDef.h"

#include <QRect>
#include <QString>

#include <span>

class CWnd;
class QWidget;

// The Qt controls that dialog templates place: their control ids, the window styles and texts they stand for, and
// the kind of colour request they make.

// The class of control a line of a dialog template makes.
enum class ControlClass
{
    // Qt's own controls, which read only the style bits named here.
    Label,       // QLabel; SS_RIGHT or SS_CENTER align it (vertically centred)
    Paragraph,   // QLabel that breaks its text into lines
    GroupBox,    // QGroupBox, kept beneath the controls it frames
    PushButton,  // QPushButton; BS_DEFPUSHBUTTON makes it the default button
    CheckBox,    // QCheckBox
    RadioButton, // QRadioButton
    LineEdit,    // QLineEdit; ES_PASSWORD hides the text, ES_READONLY
    TextEdit,    // QPlainTextEdit; ES_READONLY
    ProgressBar, // QProgressBar

    // The window layer's controls, made by their Create with the whole style.
    Button,   // CButton
    ComboBox, // CComboBox
    ListCtrl, // CListCtrl
    ListBox,  // CListBox
    Progress, // CProgressCtrl
};

// One line of a dialog template, as a resource script writes a control: its id (0 for one the dialog never finds
// again), class, text, rectangle in the dialog and style. WS_CHILD and WS_VISIBLE are always added; WS_DISABLED
// disables any control. A null rectangle is for a control that the dialog places as it is sized.
struct TemplateControl
{
    UINT id;
    ControlClass kind;
    QString text;
    QRect rect;
    DWORD style = 0;
};

// Makes the controls inside `parent` in the order of the lines, which is their tab order.
ZAQUI_EXPORT void CreateTemplateControls(CWnd& parent, std::span<const TemplateControl> controls);

// Enables or disables the control `id` of `dialog`; a missing control is left alone.
ZAQUI_EXPORT void EnableDlgItem(const CWnd& dialog, UINT id, bool enable);
// The check state (BM_GETCHECK) of the window layer's button `id` of `dialog`; 0 when there is none.
ZAQUI_EXPORT UINT IsDlgButtonChecked(const CWnd& dialog, UINT id);

// The window style a Qt control stands for.
DWORD ControlStyle(const QWidget* control);
QString ControlText(const QWidget* control);
// Whether the control takes its colours from its parent's WM_CTLCOLOR answer; tool bars and owner-drawn buttons
// paint their own.
bool AsksForColors(const QWidget* control);
// CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_BTN or CTLCOLOR_STATIC.
UINT CtlColorKind(const QWidget* control);
