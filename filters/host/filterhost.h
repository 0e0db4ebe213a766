// SPDX-License-Identifier: MIT
// filterhost: finds the image-filter plug-ins (".flt" files, see filterplugin.h) of a folder,
// loads them, gives each an identifier no other listed plug-in has, and forwards the four filter
// operations to the plug-in chosen by its position in the list (0 = first loaded).
//
// Offered twice: the class CVelImageFilter, and ten plain functions working on one process-wide
// CVelImageFilter (made by VLInitializeFilter). Every call with a bad index, or without that
// instance, answers a neutral value (null, 0, false, 0xFFFFFFFF or -1) and reports nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/host/filterplugin.h"

#define FILTERHOST_EXPORT __attribute__((visibility("default")))

namespace dm::filters {
class PluginList;
}

class FILTERHOST_EXPORT CVelImageFilter {
public:
    CVelImageFilter();
    explicit CVelImageFilter(const char* folder); // Initialize(folder)
    // A copy refers to the same loaded plug-ins; they are unloaded when the last copy goes.
    CVelImageFilter(const CVelImageFilter& other);
    CVelImageFilter& operator=(const CVelImageFilter& other);
    virtual ~CVelImageFilter();

    // Loads every ".flt" file of the folder (case ignored, in name order), skipping the ones
    // that cannot be loaded; answers how many plug-ins the list then holds.
    int Initialize(const char* folder);
    int GetFilterCount() const;
    const char* GetFilterName(int index) const;
    uint32_t GetFilterID(int index) const;
    int FilterIDToIndex(uint32_t id) const;
    // True exactly for a 24-bit image: the filters work on nothing else.
    int CanApplyFilter(HVLDIB image) const;
    int HasConfigDialog(int index) const;
    // Without an image the dialog previews on the host's sample picture.
    void* ShowConfigDialog(int index, void* parentWindow, HVLDIB image) const;
    int ApplyFilter(int index, HVLDIB image, void* param, const VLRect* rect) const;
    void ReleaseFilterParam(int index, void* param) const;

protected:
    // Loads one plug-in and appends it; false (and nothing kept) when the file cannot be loaded,
    // lacks an export or answers another version.
    int LoadFilter(const char* path);

private:
    std::shared_ptr<dm::filters::PluginList> m_list;
};

// Keeps a filter set for a picker; it adds no behaviour of its own.
class FILTERHOST_EXPORT CVelImageFilterChooser {
public:
    explicit CVelImageFilterChooser(const CVelImageFilter& filter);
    CVelImageFilterChooser(const CVelImageFilterChooser& other);
    CVelImageFilterChooser& operator=(const CVelImageFilterChooser& other);
    ~CVelImageFilterChooser();

private:
    CVelImageFilter m_filter;
};

extern "C" {
// Replaces the process-wide instance by one loaded from `folder`; answers its count.
FILTERHOST_EXPORT int VLInitializeFilter(const char* folder);
FILTERHOST_EXPORT int VLGetFitlerCount();
FILTERHOST_EXPORT const char* VLGetFitlerName(int index);
FILTERHOST_EXPORT uint32_t VLGetFilterID(int index);
FILTERHOST_EXPORT int VLFilterIDToIndex(uint32_t id);
FILTERHOST_EXPORT int VLCanApplyFilter(HVLDIB image);
FILTERHOST_EXPORT int VLHasConfigDialog(int index);
FILTERHOST_EXPORT void* VLShowConfigDialog(int index, void* parentWindow, HVLDIB image);
FILTERHOST_EXPORT int VLApplyFilter(int index, HVLDIB image, void* param, const VLRect* rect);
FILTERHOST_EXPORT void VLReleaseFilterParam(int index, void* param);
}
