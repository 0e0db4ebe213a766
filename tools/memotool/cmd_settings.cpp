// SPDX-License-Identifier: MIT
// memotool settings: the user settings as deskmemo would use them, and the lock-password key.
#include "command.h"

#include <cstdio>
#include <cstdlib>

#include "platform/cp949.h"
#include "shell/settings/settings.h"
#include "support/cfxencrypt.h"

namespace {

// "passkey ID PASSWORD" needs exactly three arguments, both converted to CP949 before the key is
// computed. Every other form must be "show" with an optional folder.
int run(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "passkey") {
        std::string key;
        CfxEncrypt(dm::cp949::fromUtf8(args[1]), dm::cp949::fromUtf8(args[2]), key);
        std::printf("%s\n", key.c_str());
        return 0;
    }
    if (args.empty() || args[0] != "show" || args.size() > 2)
        return memotool::fail("usage: settings show [REGISTRY_DIR] | settings passkey ID PASSWORD");
    // A given folder replaces the default registry folder, so settings can be inspected from a
    // copy.
    dm::reg::Store store(args.size() == 2 ? std::filesystem::path(args[1]) : dm::reg::Store::defaultFolder());
    dm::settings::Environment env;
    if (const char* user = std::getenv("USER")) env.logonName = user;
    // describe turns the loaded settings into name/value pairs, each printed as one "name=value"
    // line.
    for (const auto& [name, value] : dm::settings::describe(dm::settings::load(store, env)))
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    return 0;
}

} // namespace

REGISTER_COMMAND("settings", "settings show [DIR] | passkey ID PASSWORD  effective user settings; lock-password key", run);
