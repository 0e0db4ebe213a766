// SPDX-License-Identifier: MIT
#include "support/cfxpath.h"

namespace {
std::string g_exeFolder;
std::string g_usersFolder;
} // namespace

void CfxSetGlobalValues(const std::string& exePath) {
    // Without any '/' the folder is "./", so "deskmemo" gives "./" and "./Users/".
    size_t slash = exePath.find_last_of('/');
    g_exeFolder = slash == std::string::npos ? std::string("./") : exePath.substr(0, slash + 1);
    g_usersFolder = g_exeFolder + "Users/";
}

std::string CfxGetExePath() { return g_exeFolder; }
std::string CfxGetUsersPath() { return g_usersFolder; }
