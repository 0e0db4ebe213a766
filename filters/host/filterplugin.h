// SPDX-License-Identifier: MIT
// The contract between the filter host and an image-filter plug-in: a ".flt" shared library that
// exports these eight functions with C linkage. The host lists a plug-in only when all eight are
// present and GetFilterVersion answers kFilterVersion; otherwise it calls nothing else in it.
//
// Images are vlimgman handles. A parent window is a QWidget* (or null) passed through as void*.
// A parameter block is made and owned by the plug-in: ShowConfigDialog hands one out, the caller
// passes it to ApplyFilter as it is and gives it back through ReleaseParam.
#pragma once

#include <cstdint>

#include "filters/dib/vlimgman.h"

inline constexpr int32_t kFilterVersion = 0x100; // 1.0
inline constexpr uint32_t kNoFilterID = 0xFFFFFFFF;

extern "C" {
using GetFilterVersionFn = int32_t (*)();
using GetFilterIDFn = uint32_t (*)();      // kNoFilterID when the plug-in has none
using SetFilterIDFn = void (*)(uint32_t);  // the host hands out another identifier
using GetFilterNameFn = const char* (*)(); // owned by the plug-in
using HasConfigDialogFn = int (*)();
// A modal options dialog previewing on `image`; a new parameter block, or null when cancelled.
using ShowConfigDialogFn = void* (*)(void* parentWindow, HVLDIB image);
// Changes `image` in place within `rect` (null: the whole image) with `param` (null: the
// plug-in's defaults); nonzero on success.
using ApplyFilterFn = int (*)(HVLDIB image, void* param, const VLRect* rect);
using ReleaseParamFn = void (*)(void* param); // null allowed
}
