#pragma once

#include "GsmLinkConfig.h"
#include "ports/PortModule.h"

#include "Dialog.h"

#include <array>

class CComboBox;

// "Ustawienia" (2000, modal): the phone link of one SMS profile. The caller fills m_config before DoModal and reads it
// back after IDOK; every field but spare is edited. User-interface thread only.
class CWndGsmConfig : public CDialog
{
public:
    static constexpr UINT IDD = 2000;
    static constexpr UINT IDC_CONNECTION = 2000;
    static constexpr UINT IDC_COM_PORT = 2001;
    static constexpr UINT IDC_BLUETOOTH = 2002;
    static constexpr UINT IDC_REPORT = 2003;
    static constexpr UINT IDC_FLASH = 2004;
    static constexpr int kDeviceCapacity = 10;

    explicit CWndGsmConfig(CWnd* parent = nullptr);

    GsmLinkConfig m_config;

    CComboBox* Combo(UINT id) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillDevices();
    void FillPorts();
    void ApplyEnablingRule();
    bool IsTicked(UINT id) const;

    std::array<BluetoothDeviceRecord, 32> m_devices{};
};
