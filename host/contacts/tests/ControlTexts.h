#pragma once

#include "ComboBox.h"
#include "UIListBoxEx.h"

#include <QString>
#include <QStringList>

// The item texts of a list or combo box, in their order.
inline QStringList ListTexts(const CUIListBoxEx& list)
{
    QStringList texts;
    for (int item = 0; item < list.GetCount(); ++item) {
        QString text;
        list.GetText(item, text);
        texts << text;
    }
    return texts;
}

inline QStringList ComboTexts(const CComboBox& combo)
{
    QStringList texts;
    for (int item = 0; item < combo.GetCount(); ++item) {
        QString text;
        combo.GetLBText(item, text);
        texts << text;
    }
    return texts;
}
