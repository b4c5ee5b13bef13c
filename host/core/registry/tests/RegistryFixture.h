#pragma once

#include "EventManager.h"
#include "FunctionManager.h"
#include "RecordingLogView.h"

#include <gtest/gtest.h>

// Fresh service and event registries, and a log view that records what they log.
class RegistryFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFunctionManager();
        CreateEventManager();
    }
    void TearDown() override
    {
        DeleteEventManager();
        DeleteFunctionManager();
    }

    RecordingLogView log;
};
