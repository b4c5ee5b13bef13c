#pragma once

#include "HttpClientException.h"

#include <functional>

#include <gtest/gtest.h>

// The HTTP error the call throws; a test failure when it throws none.
inline Plexa::httpclientexceptionW Thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Plexa::httpclientexceptionW& error) {
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    return Plexa::httpclientexceptionW(nullptr, -1, 0);
}
