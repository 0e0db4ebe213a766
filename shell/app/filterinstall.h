// SPDX-License-Identifier: MIT
// The image-filter plug-ins the program carries among its resources (the "BrCo" brightness and
// contrast filter) are written into the app home's "Filter" folder, where the background tools'
// filter host looks for them. A copy that is missing, or that differs from the program's own
// (another build or version), is replaced whole; the folder's other plug-ins stay as they are.
#pragma once

#include <filesystem>

namespace dm::app {

inline constexpr const char* kBrightFilterFile = "brightfilter.flt";

// Brings the carried plug-ins into `filterFolder` (made when missing); false when one could not
// be written. Nothing is shown: without the plug-in the brightness tool says it cannot run.
bool installCarriedFilters(const std::filesystem::path& filterFolder);

} // namespace dm::app
