#pragma once

#include "UIWin7Window.h"
#include "zaq/zaqProtocol.h"

#include <QString>

#include <vector>

class CComboBox;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

// The set-status dialog (137, "Ustaw status", modeless): the user picks a status from the offered ones, writes or
// picks a description and confirms; the choice goes to the result callback as a zaqStatusChoice. "&OK" and
// "&Anuluj" hide the window, which is shown again after the next SetState. The host keeps one for all accounts and
// each protocol may prepare one of its own. User-interface thread only.
class CWndSetStatus : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 137;
    static constexpr UINT IDC_DESCRIPTION = 1007;
    static constexpr UINT IDC_STATUS = 1017;
    static constexpr UINT IDC_COUNTER = 1018;
    static constexpr UINT IDC_DESCRIPTIONS = 1019;
    static constexpr UINT IDC_PROTECT = 3086;

    explicit CWndSetStatus(CWnd* parent = nullptr);
    ~CWndSetStatus() override;

    // Null for none: the choice then goes nowhere.
    zaqStatusChoiceProc m_pCallback = nullptr;
    QString m_strCaption;
    int m_nDescriptionLimit = 0;
    std::vector<int32_t> m_statuses;

    // The offered statuses' names into the status list (item data the status), the limit on the description box
    // and the caption as the window's title.
    void FillStatusList();
    // Selects the first item of the status (none when it is not offered), puts the description into its box, enables
    // and checks the protect box as told and fills the list of predefined descriptions.
    void SetState(int32_t status, const QString& description, int protectEnabled, int protect);

    CComboBox* StatusList() const;
    CComboBox* DescriptionList() const;
    QPlainTextEdit* DescriptionEdit() const;
    QCheckBox* ProtectBox() const;
    QLabel* Counter() const;

    // Whether the choice is with the callback now: a protocol may prepare its window anew from there, and this
    // window must then outlive the callback.
    bool IsAnswering() const { return m_bAnswering; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateCounter();
    void OnDescriptionPicked();
    void KeepWithinLimit();
    // Hides the window and hands the choice (cancelled when `confirmed` is false) to the callback.
    void Answer(bool confirmed);

    int m_nProtectEnabled = 0;
    int m_nProtect = 0;
    bool m_bAnswering = false;
};

// The counter under the description: "Znaków: <length> z dostępnych: <limit>".
QString DescriptionCounterText(int length, int limit);
