#pragma once

#include "ProtocolRegistry.h"

#include <vector>

// Two sample accounts for the console to choose from.
class CDemoProtocols : public IProtocolRegistry
{
public:
    int FillProtocolCombo(QComboBox* combo, int skipHidden) override;
    bool GetAt(int index, QString* netClass, int32_t* netId) const override;

private:
    struct Account
    {
        QString name;
        QString netClass;
        int32_t netId;
    };
    std::vector<Account> m_accounts{{QStringLiteral("Tlen: jan.kowalski"), QStringLiteral("TLEN"), 1},
                                    {QStringLiteral("SMS: telefon"), QStringLiteral("SMSX"), 2}};
};
