// SPDX-License-Identifier: MIT
// Where pocketmemo lives on the handheld, and how this machine's pocketmemo program is put
// there so that the Today item can start it as it starts the installed program on a device.
#pragma once

#include <filesystem>
#include <string>

namespace dm::device {

// pocketmemo's installation folder: the device registry's HKLM "Software\Vantrel\pocketmemo"
// value "Path" (text, trailing backslashes dropped), or "\Program Files\pocketmemo" when it
// cannot be read, the folder the memo library uses then.
std::u16string pocketmemoFolder();
// The program file: pocketmemoFolder() + "\pocketmemo.exe".
std::u16string pocketmemoProgram();
// Makes pocketmemoProgram() a symbolic link to `program` (a program of this machine) unless a
// program that can be run is already there; a link whose target is gone is replaced. False when
// the link cannot be made.
bool installPocketmemo(const std::filesystem::path& program);

} // namespace dm::device
