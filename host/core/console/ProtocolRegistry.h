#pragma once

#include <QString>

#include <cstdint>

class QComboBox;

// What the host core's windows need of the protocol registry, which lies with the contacts and protocols.
class IProtocolRegistry
{
public:
    virtual ~IProtocolRegistry() = default;

    // Empties the combo box and adds the display name of each account in registry order with its index as item
    // data, leaving out the hidden ones (flag 2) when `skipHidden` is 1; answers the number of accounts.
    virtual int FillProtocolCombo(QComboBox* combo, int skipHidden) = 0;
    // The net class and net id of the account at a registry index; false for an index outside the registry.
    virtual bool GetAt(int index, QString* netClass, int32_t* netId) const = 0;
};
