#pragma once

#include "Dialog.h"

#include <QString>

class CComboBox;
class CSmsTransportManager;
class QLineEdit;

// "Nazwa profilu SMS" (181, modal): the name of a new SMS profile and, when asked for, the transport it belongs to.
// The results stay empty after "&Anuluj"; the transport's id and name stay empty without the transport choice.
class CWndSmsProfileName : public CDialog
{
public:
    static constexpr UINT IDD = 181;
    static constexpr UINT IDC_NAME = 1050;
    static constexpr UINT IDC_TRANSPORT = 3114;

    CWndSmsProfileName(const CSmsTransportManager& transports, bool chooseTransport, CWnd* parent = nullptr);

    QLineEdit* NameEdit() const;
    CComboBox* Transports() const;

    QString m_strName;
    QString m_strTransportId;
    QString m_strTransportName;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    const CSmsTransportManager& m_transports;
    bool m_bChooseTransport;
};
