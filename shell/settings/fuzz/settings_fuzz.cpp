// SPDX-License-Identifier: MIT
// Feeds arbitrary hive files to the settings loader: whatever the file holds, loading must
// finish with every value inside its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/atomicfile.h"
#include "shell/settings/settings.h"
#include "testsupport/tempdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dm::test::TempDir dir;
    dm::reg::Store store(dir.path());
    dm::writeFileAtomically(store.hiveFile(dm::reg::Hive::CurrentUser), std::string(reinterpret_cast<const char*>(data), size));
    dm::settings::Environment env;
    env.dataRoot = dir.path().string();
    dm::settings::Settings s = dm::settings::load(store, env);
    bool inBounds = s.dateFormat >= 0 && s.dateFormat < 16 && s.timeFormat >= 0 && s.timeFormat < 8 &&
                    s.transparency >= 10 && s.transparency <= 245 && s.initMemoWidth >= 150 &&
                    s.initMemoWidth <= env.screenWidth && s.initMemoHeight >= 100 &&
                    s.initMemoHeight <= env.screenHeight && !s.chatId.empty() && s.font.charSet == 129;
    if (!inBounds) std::abort();
    return 0;
}
