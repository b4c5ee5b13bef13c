/*
 * Edits a GsmLinkConfig in a modal dialog whose controls are built in code by the template
 * registered on each construction. OnInitDialog fills the Bluetooth device list and the COM port
 * list from their enumerators and selects the entries matching m_config. It then enables the
 * device and port lists according to the chosen connection kind, and changing that kind applies
 * the rule again. OnOK copies the selections back into m_config before the dialog closes. A field
 * stays unchanged where its list has no selection.
 */
#include "WndGsmConfig.h"

#include "BlueCore.h"
#include "SerialCore.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"
#include "sys/Module.h"

#include <QGroupBox>
#include <QLabel>

namespace {

// Every combo box and button is a visible child that Tab can reach.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

RECT ToRect(const QRect& geometry)
{
    // QRect's right and bottom are inclusive, while RECT's are exclusive. For example, QRect(22,
    // 48, 266, 24) has right() 287 and becomes a RECT ending at 288 = 22 + 266.
    return RECT{geometry.left(), geometry.top(), geometry.right() + 1, geometry.bottom() + 1};
}

void AddLabel(CWnd& dialog, const QString& text, const QRect& geometry)
{
    // Labels and frames carry no control ID; the dialog owns them as their Qt parent.
    auto* label = new QLabel(text, &dialog);
    label->setGeometry(geometry);
}

void AddFrame(CWnd& dialog, const QString& text, const QRect& geometry)
{
    auto* frame = new QGroupBox(text, &dialog);
    frame->setGeometry(geometry);
    // The frame is lowered so it stays beneath the controls it encloses.
    frame->lower();
}

void AddCombo(CWnd& dialog, UINT id, const QRect& geometry)
{
    auto* combo = new CComboBox;
    combo->Create(kChild | CBS_DROPDOWNLIST, ToRect(geometry), &dialog, id);
}

void AddButton(CWnd& dialog, UINT id, DWORD style, const QString& text, const QRect& geometry)
{
    auto* button = new CButton;
    button->Create(text, kChild | style, ToRect(geometry), &dialog, id);
}

// 207 by 208 dialog units in Verdana 8.
void CreateControls(CWnd& dialog)
{
    AddFrame(dialog, QStringLiteral("Połączenie"), QRect(10, 8, 290, 178));
    AddLabel(dialog, QStringLiteral("Połącz używając:"), QRect(22, 30, 266, 18));
    AddCombo(dialog, CWndGsmConfig::IDC_CONNECTION, QRect(22, 48, 266, 24));
    AddLabel(dialog, QStringLiteral("Port COM:"), QRect(22, 80, 266, 18));
    AddCombo(dialog, CWndGsmConfig::IDC_COM_PORT, QRect(22, 98, 266, 24));
    AddLabel(dialog, QStringLiteral("Urządzenie bluetooth:"), QRect(22, 130, 266, 18));
    AddCombo(dialog, CWndGsmConfig::IDC_BLUETOOTH, QRect(22, 148, 266, 24));
    AddFrame(dialog, QStringLiteral("Opcje"), QRect(10, 194, 290, 74));
    AddButton(dialog, CWndGsmConfig::IDC_REPORT, BS_AUTOCHECKBOX, QStringLiteral("Poczekaj na raport po wysłaniu"),
              QRect(22, 214, 266, 20));
    AddButton(dialog, CWndGsmConfig::IDC_FLASH, BS_AUTOCHECKBOX, QStringLiteral("Wyślij jako flash SMS"),
              QRect(22, 238, 266, 20));
    AddButton(dialog, IDOK, BS_DEFPUSHBUTTON, QStringLiteral("&OK"), QRect(120, 300, 85, 26));
    AddButton(dialog, IDCANCEL, BS_PUSHBUTTON, QStringLiteral("&Anuluj"), QRect(215, 300, 85, 26));
}

void RegisterTemplate()
{
    DialogTemplate dialog;
    dialog.size = QSize(310, 338);
    dialog.caption = QStringLiteral("Ustawienia");
    dialog.fontFace = QStringLiteral("Verdana");
    dialog.fontPoints = 8;
    dialog.createControls = CreateControls;
    // Registered on every use: the module's templates are dropped when the plug-in stops.
    RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndGsmConfig::IDD,
                           dialog);
}

} // namespace

CWndGsmConfig::CWndGsmConfig(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate();
}

CComboBox* CWndGsmConfig::Combo(UINT id) const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(id));
}

BOOL CWndGsmConfig::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillDevices();
    FillPorts();
    CComboBox* connection = Combo(IDC_CONNECTION);
    // The order of these entries makes a list index the value stored in connection.
    for (const char* kind : {"Bluetooth", "IrDA", "Port COM"})
        connection->AddString(QString::fromLatin1(kind));
    connection->SetCurSel(m_config.connection);
    dynamic_cast<CButton*>(GetDlgItem(IDC_REPORT))->SetCheck(m_config.deliveryReport != 0 ? 1 : 0);
    dynamic_cast<CButton*>(GetDlgItem(IDC_FLASH))->SetCheck(m_config.flash != 0 ? 1 : 0);
    // This runs after the connection list has its selection, because the rule reads that
    // selection.
    ApplyEnablingRule();
    return TRUE;
}

void CWndGsmConfig::FillDevices()
{
    CBlueCore bluetooth;
    bluetooth.LoadModule();
    CComboBox* devices = Combo(IDC_BLUETOOTH);
    // The device records land in m_devices in list order, so a list index picks its record. The
    // address match below selects the saved device, and if several share the address the last
    // match wins.
    bluetooth.EnumDevices(devices, m_devices.data(), kDeviceCapacity);
    for (int index = 0; index < devices->GetCount() && index < kDeviceCapacity; ++index)
        if (m_devices[index].address == m_config.bluetoothAddress)
            devices->SetCurSel(index);
}

void CWndGsmConfig::FillPorts()
{
    CSerialCore serial;
    serial.LoadModule();
    CUIntArray numbers;
    CStringArray names;
    serial.EnumPorts(numbers, names);
    CComboBox* ports = Combo(IDC_COM_PORT);
    // The loop stops at the shorter of the two arrays.
    for (int index = 0; index < numbers.size() && index < names.size(); ++index) {
        const int item = ports->AddString(QStringLiteral("%1 (COM %2)").arg(names[index]).arg(numbers[index]));
        // The port number is kept as item data, so OnOK reads the number whatever the text shows;
        // an item ending in "(COM 3)" yields 3.
        ports->SetItemData(item, numbers[index]);
        if (numbers[index] == m_config.comPort)
            ports->SetCurSel(item);
    }
}

void CWndGsmConfig::ApplyEnablingRule()
{
    const int connection = Combo(IDC_CONNECTION)->GetCurSel();
    Combo(IDC_BLUETOOTH)->setEnabled(connection == kGsmConnectionBluetooth);
    Combo(IDC_COM_PORT)->setEnabled(connection == kGsmConnectionComPort);
}

bool CWndGsmConfig::IsTicked(UINT id) const
{
    // Only check state 1 counts as ticked.
    return dynamic_cast<CButton*>(GetDlgItem(id))->GetCheck() == 1;
}

BOOL CWndGsmConfig::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only a selection change of the connection list is handled here. Every other command, IDOK
    // and IDCANCEL included, goes to CDialog.
    if (LOWORD(wParam) == IDC_CONNECTION && HIWORD(wParam) == CBN_SELCHANGE) {
        ApplyEnablingRule();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CWndGsmConfig::OnOK()
{
    const int device = Combo(IDC_BLUETOOTH)->GetCurSel();
    // With no device selected, the saved address is kept; the same holds for the port below.
    if (device >= 0 && device < static_cast<int>(m_devices.size()))
        m_config.bluetoothAddress = m_devices[device].address;
    CComboBox* ports = Combo(IDC_COM_PORT);
    if (ports->GetCurSel() >= 0)
        m_config.comPort = static_cast<uint8_t>(ports->GetItemData(ports->GetCurSel()));
    m_config.connection = static_cast<uint8_t>(Combo(IDC_CONNECTION)->GetCurSel());
    m_config.deliveryReport = IsTicked(IDC_REPORT) ? 1 : 0;
    m_config.flash = IsTicked(IDC_FLASH) ? 1 : 0;
    CDialog::OnOK();
}
