#pragma once

#include "ProfileManager.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A profile manager over `programDir` whose current profile is a new one, "Jan", in the user's root; it is the
// process-wide profile manager while the test holds it.
inline std::unique_ptr<CProfileManager> MakeManagerWithNewProfile(const QString& programDir)
{
    auto profiles = std::make_unique<CProfileManager>(programDir);
    g_pProfileManager = profiles.get();
    CProfileInfo request;
    request.name = QStringLiteral("Jan");
    request.flags = CProfileInfo::kCreateInUserRoot;
    EXPECT_EQ(profiles->CreateProfile(request), 1);
    profiles->LoadProfiles();
    profiles->SelectProfile(0);
    return profiles;
}
