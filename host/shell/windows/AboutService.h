#pragma once

#include "zaq/zaqTypes.h"

// "ZAQ/AboutShow": wParam a zaqAboutInfo. Shows the plug-in's about box modally and answers its result: 1 (OK),
// 2 (cancelled), -1 when the box could not be made or the record is null.
zaqResult AboutShowService(zaqWParam wParam, zaqLParam lParam, void* owner);

// Registered without owner by the core start-up; removed by name at shutdown (CFunctionManager::RemoveAboutService).
void RegisterAboutService();
