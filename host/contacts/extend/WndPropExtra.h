#pragma once

#include "ContactRef.h"

#include "OptionsDialog.h"
#include "zaq/zaqProperties.h"

// The page "Dodatkowe dane" of a contact's properties window (dialog 167): seven extended fields of an ordinary
// contact (phones, e-mail, address, name, surname, birth date), read from and written to the extended-field store.
class CWndPropExtra : public COptionsDialog
{
public:
    static constexpr UINT IDD = 167;
    static constexpr UINT IDC_CELL = 1075;
    static constexpr UINT IDC_MAIL = 1080;
    static constexpr UINT IDC_PHONE = 1076;
    static constexpr UINT IDC_ADDRESS = 1077;
    static constexpr UINT IDC_NAME = 1050;
    static constexpr UINT IDC_SURNAME = 1078;
    static constexpr UINT IDC_BIRTH = 1079;

    explicit CWndPropExtra(CWnd* parent);
    ~CWndPropExtra() override;

    // Both do nothing without a contact; saving an emptied control removes its field.
    void Load(const zaqContactId* contact);
    void Save(const zaqContactId* contact);
    QString FieldText(UINT id) const;
    void SetFieldText(UINT id, const QString& text);
};

// The page procedure of "ZAQ/Prop/Extra".
int32_t ExtraPropertiesPageProc(zaqPropertyPageCall* call, intptr_t reserved);
// Hooks "ZAQ/PropertiesAddPages" so that a window editing an ordinary contact (mode 1; not "META", "SMS" or "LANC")
// gets the page.
void registerExtraPropertiesPage();
void unregisterExtraPropertiesPage();
