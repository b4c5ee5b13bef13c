#include "DemoProtocols.h"

#include <QComboBox>

int CDemoProtocols::FillProtocolCombo(QComboBox* combo, int)
{
    combo->clear();
    for (size_t i = 0; i < m_accounts.size(); ++i)
        combo->addItem(m_accounts[i].name, static_cast<int>(i));
    return static_cast<int>(m_accounts.size());
}

bool CDemoProtocols::GetAt(int index, QString* netClass, int32_t* netId) const
{
    if (index < 0 || index >= static_cast<int>(m_accounts.size()))
        return false;
    *netClass = m_accounts[index].netClass;
    *netId = m_accounts[index].netId;
    return true;
}
