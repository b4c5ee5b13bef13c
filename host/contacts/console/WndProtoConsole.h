#pragma once

#include "Dialog.h"

#include "zaq/zaqProtocol.h"

class CWebBrowser;
class CComboBox;
class CProtocolManager;
class QCheckBox;

// The protocol console (dialog 135): the raw traffic of one chosen protocol account, received and sent, as text or
// as a hexadecimal dump, appended to a browser view. It records only while "Włą&czona" is ticked, also while
// hidden; "&Zamknij" only hides it. User-interface thread only; packets from other threads come through PostPacket.
class CWndProtoConsole : public CDialog
{
public:
    static constexpr UINT IDD = 135;
    static constexpr UINT IDC_BROWSER = 1043;
    static constexpr UINT IDC_CLEAR = 1012;
    static constexpr UINT IDC_ENABLED = 1013;
    static constexpr UINT IDC_PROTOCOL = 1014;
    static constexpr UINT IDC_BIN = 1016;
    static constexpr UINT ID_COPY = 901;

    explicit CWndProtoConsole(CProtocolManager* protocols);
    ~CWndProtoConsole() override;

    // Creates the modeless console, hidden; a null parent makes it a window of its own on the desktop.
    BOOL Create(CWnd* parent = nullptr);

    // Hands a packet to the console window and waits until it has been appended ("_AddMessage_").
    void PostPacket(const zaqRawPacket* packet, const zaqProtocolEvent* event);
    // Shows the packet when the console records and the event belongs to the chosen account.
    void AppendPacket(const zaqRawPacket& packet, const zaqProtocolEvent& event);
    // Starts an empty document in the view.
    void ClearView();

    CWebBrowser* Browser() const { return m_pBrowser; }

protected:
    void DoDataExchange(CDataExchange* dataExchange) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void ApplyChoice();
    void CopySelection();
    LRESULT OnControlSite(WPARAM kind, LPARAM request);

    CProtocolManager* m_pProtocols;
    QString m_strNetClass;
    int32_t m_nNetId = 0;
    CWebBrowser* m_pBrowser = nullptr;
    CComboBox* m_pProtocol = nullptr;
    QCheckBox* m_pEnabled = nullptr;
    QCheckBox* m_pBin = nullptr;
};
