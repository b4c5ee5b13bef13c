#pragma once

#include "zaq/zaqTypes.h"

// "ZAQ/Log": wParam a zaqLogEntry. Answers 1 for a null record or while no log window exists, else 0.
zaqResult LogService(zaqWParam wParam, zaqLParam lParam, void* owner);

void RegisterLogService();
