#pragma once

#include "Dialog.h"

class CComboBox;
class CListCtrl;
class CProtocolManager;
class CStatesMapper;

// The status map dialog (169, "Mapowanie stanów", modal): per account, which status is sent instead of the one chosen
// on all accounts. Changes act on the map at once; "&Zamknij" saves it.
class CWndStatesMap : public CDialog
{
public:
    static constexpr UINT IDD = 169;
    static constexpr UINT IDC_ADD = 1003;
    static constexpr UINT IDC_PROTOCOL = 1014;
    static constexpr UINT IDC_MAP = 1082;
    static constexpr UINT IDC_SOURCE = 1083;
    static constexpr UINT IDC_DESTINATION = 1084;
    static constexpr UINT ID_ADD = 32801;
    static constexpr UINT ID_REMOVE = 32802;

    CWndStatesMap(CProtocolManager& protocols, CStatesMapper& map, CWnd* parent = nullptr);
    ~CWndStatesMap() override;

    CComboBox* Protocols() const;
    CListCtrl* MapList() const;
    CComboBox* Sources() const;
    CComboBox* Destinations() const;

    void OnAdd();
    void OnRemove();
    // The pop-up menu of the list at a screen point; "Usuń" only while a row is selected.
    void ShowMenu(const QPoint& screenPoint);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The UUID of the chosen account; false when none is chosen.
    bool ChosenUuid(QString& uuid) const;
    void OnProtocolChosen();

    CProtocolManager& m_protocols;
    CStatesMapper& m_map;
};
