// SPDX-License-Identifier: MIT
// radozade: the image tools behind the settings page "배경 그림". The program does not link it:
// the page loads it by name (kRadozadeLibrary) when a tool is first used, looks the functions up
// by name, and unloads it when the page closes.
//
// Pictures are read through Qt's image readers (BMP, JPEG and whatever else Qt reads) and written
// as 24-bit BMP files, the form the image filters take.
#pragma once

#include <cstdint>

#define RADOZADE_EXPORT extern "C" __attribute__((visibility("default")))

inline constexpr const char* kRadozadeLibrary = "libradozade.so";

struct VlRap;
typedef VlRap* HVLRAP;

// Results of VlFilterBRCO.
enum VlFilterResult : int {
    VL_FILTER_UNCHANGED = 0,   // cancelled
    VL_FILTER_CHANGED = 1,     // the picture file was rewritten
    VL_FILTER_NO_FILTER = 2,   // no "BrCo" plug-in in the folder, or no window system
    VL_FILTER_BAD_PICTURE = 3, // the picture cannot be read
    VL_FILTER_NOT_SAVED = 4,   // the changed picture could not be written
};

// A picture from a file, or null when it cannot be read. Freed with VlFreeRap.
RADOZADE_EXPORT HVLRAP VlLoadRap(const char* path);
RADOZADE_EXPORT void VlFreeRap(HVLRAP picture); // null allowed
// Writes the picture as a 24-bit BMP file (replacing the target whole); nonzero on success.
RADOZADE_EXPORT int VlSaveRap(const char* path, HVLRAP picture);
// The brightness/contrast tool: the "BrCo" plug-in of `filterFolder` shows its dialog on the
// picture, and on OK the picture file is rewritten with the change. One of VlFilterResult.
RADOZADE_EXPORT int VlFilterBRCO(void* parentWindow, const char* picturePath, const char* filterFolder);
// The resize tool: a dialog asks for the new size; nonzero when the picture file was rewritten.
RADOZADE_EXPORT int VlResizeImage(void* parentWindow, const char* picturePath);

// The signatures, for callers that look the functions up.
using VlLoadRapFn = HVLRAP (*)(const char*);
using VlFreeRapFn = void (*)(HVLRAP);
using VlSaveRapFn = int (*)(const char*, HVLRAP);
using VlFilterBRCOFn = int (*)(void*, const char*, const char*);
using VlResizeImageFn = int (*)(void*, const char*);
