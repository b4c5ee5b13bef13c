#pragma once

#include "OptionsDialog.h"

#include "zaq/zaqOptions.h"

#include <QString>

// The base of the host's own option pages: a page window made on its first show by the host's page procedure,
// with its heading icon taken from the image store by id.
class CHostOptionsPage : public COptionsDialog
{
public:
    CHostOptionsPage(UINT templateId, CWnd* parent, const QString& iconId);
    ~CHostOptionsPage() override;

    BOOL OnInitDialog() override;
    UINT TemplateId() const { return m_nIDTemplate; }

    // The host's page procedure (userData holds the page window); always answers 0.
    static int32_t PageProc(zaqOptionsPageEvent* event);

    QString m_strIconId;
};

// The page window of one of the host's entries, or null for an id that has none.
CHostOptionsPage* CreateHostOptionsPage(const QString& id, CWnd* parent);
