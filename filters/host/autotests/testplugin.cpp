// SPDX-License-Identifier: MIT
// A filter plug-in for the host's tests, built several times with different definitions:
// TEST_NAME, TEST_ID (its own identifier), TEST_VERSION, OMIT_RELEASE (lacks ReleaseParam).
// Probes report how it was called: the host never sees them, the tests look them up.
#include "filters/host/filterplugin.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
uint32_t g_id = TEST_ID;
int g_calls = 0; // every export but GetFilterVersion
int g_versionCalls = 0;
int g_released = 0;
int g_dialogImageWidth = -1;
} // namespace

PLUGIN_EXPORT int32_t GetFilterVersion() {
    return ++g_versionCalls, TEST_VERSION;
}
PLUGIN_EXPORT uint32_t GetFilterID() {
    return ++g_calls, g_id;
}
PLUGIN_EXPORT void SetFilterID(uint32_t id) {
    ++g_calls, g_id = id;
}
PLUGIN_EXPORT const char* GetFilterName() {
    return ++g_calls, TEST_NAME;
}
PLUGIN_EXPORT int HasConfigDialog() {
    return ++g_calls, 0;
}
// The block is the width of the picture shown; without a picture, cancelled.
PLUGIN_EXPORT void* ShowConfigDialog(void*, HVLDIB image) {
    ++g_calls;
    g_dialogImageWidth = VLGetWidth(image);
    return image && VLGetBitCount(image) == 24 ? new int(VLGetWidth(image)) : nullptr;
}
// Inverts every stored byte (rectangle not looked at); a block adds its value to the first byte.
PLUGIN_EXPORT int ApplyFilter(HVLDIB image, void* param, const VLRect*) {
    ++g_calls;
    if (VLGetBitCount(image) != 24) return 0;
    uint8_t* bits = VLGetBits(image);
    for (int i = 0; i < VLGetPitch(image) * VLGetHeight(image); ++i)
        bits[i] = uint8_t(~bits[i]);
    if (param) bits[0] = uint8_t(bits[0] + *static_cast<int*>(param));
    return 1;
}
#ifndef OMIT_RELEASE
PLUGIN_EXPORT void ReleaseParam(void* param) {
    ++g_calls, ++g_released;
    delete static_cast<int*>(param);
}
#endif

PLUGIN_EXPORT int TestPluginCalls() {
    return g_calls;
}
PLUGIN_EXPORT int TestPluginVersionCalls() {
    return g_versionCalls;
}
PLUGIN_EXPORT int TestPluginReleased() {
    return g_released;
}
PLUGIN_EXPORT int TestPluginDialogImageWidth() {
    return g_dialogImageWidth;
}
