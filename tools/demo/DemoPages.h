#pragma once

#include "OptionsDialog.h"

#include <QString>

#include <memory>
#include <vector>

class CxImage;

// One option page of the demo, with the navigation entry it stands for.
struct DemoPage
{
    QString key;
    QString parentKey;
    QString caption;
    int order;
    UINT templateId;
    std::unique_ptr<COptionsDialog> page;
    std::unique_ptr<CxImage> icon;
};

// Registers the demo's dialog templates (the window and its pages) and makes the pages, not yet created.
std::vector<DemoPage> MakeDemoPages();

constexpr UINT kDemoWindowTemplate = 100;
