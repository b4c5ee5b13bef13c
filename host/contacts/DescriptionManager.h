#pragma once

#include "BaseManager.h"
#include "XmlElement.h"

#include <QString>
#include <QStringList>

class CComboBox;
class CUIListBoxEx;

// The predefined status descriptions ("DescMan"): the user's list of ready-made descriptions, kept in
// ".db/descs.xml" of the profile, loaded when made and saved when deleted. Fills the set-status dialog's
// description list, answers a choice made in it and opens the editing dialog. User-interface thread only.
class CDescriptionManager : public CBaseManager
{
public:
    static constexpr int kPredefinedItem = 0;
    static constexpr int kManageItem = 1;
    static constexpr int kFirstDescriptionItem = 2;

    explicit CDescriptionManager(const QString& path);
    ~CDescriptionManager() override;

    // Empties the list, adds "< predefiniowane opisy >" and "< zarządzaj >", selects the first, then the
    // descriptions (description k at position k + 2).
    void FillDescCombo(CComboBox* combo) const;
    // Position 1 opens the editing dialog over the list's parent and refills the list when it was saved; a
    // description's position answers it; everything else answers `current`.
    QString PickDescription(CComboBox* combo, const QString& current);
    void FillDescList(CUIListBoxEx* list) const;
    // Takes the list's items, in order, as the descriptions.
    void TakeDescList(CUIListBoxEx* list);
    bool Save();

    QStringList Descriptions() const;
    void SetDescriptions(const QStringList& descriptions);

private:
    bool IsEscaped() const;

    QString m_strPath;
    CXmlElement m_root;
};

extern CDescriptionManager* g_pDescriptionManager;
