// SPDX-License-Identifier: MIT
// The version the update check compares is the one deskmemo carries in its file.
#include "update/versionnote.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(DeskmemoVersion, TheProgramCarriesTheProjectVersion) {
    const auto version = dm::update::readVersionNote(std::filesystem::path(DESKMEMO_EXE));
    ASSERT_TRUE(version);
    std::string text;
    for (long long part : *version) text += std::to_string(part) + ".";
    EXPECT_EQ(text.rfind(DM_PROJECT_VERSION ".", 0), 0u) << text;
}
