// SPDX-License-Identifier: MIT
#include "filters/host/filterhost.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fileutil.h"
#include "platform/sharedlibrary.h"

namespace dm::filters {

// One loaded plug-in; its function pointers point into `library`, so they stay valid only as long
// as the record lives.
struct Plugin {
    SharedLibrary library; // unloaded when the record goes
    GetFilterVersionFn getVersion = nullptr;
    GetFilterIDFn getID = nullptr;
    SetFilterIDFn setID = nullptr;
    GetFilterNameFn getName = nullptr;
    HasConfigDialogFn hasDialog = nullptr;
    ShowConfigDialogFn showDialog = nullptr;
    ApplyFilterFn apply = nullptr;
    ReleaseParamFn release = nullptr;

    // Looks up all eight exports and succeeds only when every one is found; a plug-in lacking one
    // is dropped before any of its functions is called.
    bool bind() {
        getVersion = library.function<GetFilterVersionFn>("GetFilterVersion");
        getID = library.function<GetFilterIDFn>("GetFilterID");
        setID = library.function<SetFilterIDFn>("SetFilterID");
        getName = library.function<GetFilterNameFn>("GetFilterName");
        hasDialog = library.function<HasConfigDialogFn>("HasConfigDialog");
        showDialog = library.function<ShowConfigDialogFn>("ShowConfigDialog");
        apply = library.function<ApplyFilterFn>("ApplyFilter");
        release = library.function<ReleaseParamFn>("ReleaseParam");
        return getVersion && getID && setID && getName && hasDialog && showDialog && apply && release;
    }
};

// A list shared between copies of a host; its plug-ins unload when the last holder goes.
class PluginList {
public:
    std::vector<std::unique_ptr<Plugin>> plugins; // load order
    // Gives null for a negative index or one past the end, and callers then answer with a neutral
    // value.
    const Plugin* at(int index) const {
        return index >= 0 && size_t(index) < plugins.size() ? plugins[size_t(index)].get() : nullptr;
    }
};

namespace {
// Identifiers the host hands out; never reset while the library stays loaded.
uint32_t g_nextID = 0x1000;
} // namespace

} // namespace dm::filters

using dm::filters::Plugin;
using dm::filters::PluginList;

// Starts with an empty list, so every method works even if Initialize is never called.
CVelImageFilter::CVelImageFilter() : m_list(std::make_shared<PluginList>()) {}
CVelImageFilter::CVelImageFilter(const char* folder) : CVelImageFilter() {
    Initialize(folder);
}
// Copying shares the list pointer instead of reloading, so copies call the same plug-in instances.
CVelImageFilter::CVelImageFilter(const CVelImageFilter& other) = default;
CVelImageFilter& CVelImageFilter::operator=(const CVelImageFilter& other) = default;
CVelImageFilter::~CVelImageFilter() = default;

// Appends to the current list; the return value is the total count, not the number added now.
int CVelImageFilter::Initialize(const char* folder) {
    if (folder && *folder) {
        const std::filesystem::path dir(folder);
        // A file that fails to load is skipped without a report.
        for (const std::string& name : dm::listMatchingFiles(dir, "*.flt"))
            LoadFilter((dir / name).c_str());
    }
    return GetFilterCount();
}

int CVelImageFilter::LoadFilter(const char* path) {
    auto plugin = std::make_unique<Plugin>();
    // Order matters: the library is opened, then all exports are bound, then the version is
    // checked. On any failure the record is freed, which unloads the library.
    if (!path || !plugin->library.open(path) || !plugin->bind() || plugin->getVersion() != kFilterVersion) return 0;
    // A plug-in without an identifier, or with one another listed plug-in already has (two
    // copies of one plug-in), gets the next free one.
    // A handed-out identifier that a listed plug-in already reports for itself is passed over.
    auto listed = [this](uint32_t id) {
        for (const auto& other : m_list->plugins)
            if (other->getID() == id) return true;
        return false;
    };
    const uint32_t own = plugin->getID();
    // For example, with the counter at 0x1000, a second copy reporting 500 gets 0x1000, and a
    // later plug-in reporting 0x1000 itself then gets 0x1001.
    if (own == kNoFilterID || listed(own)) {
        uint32_t id;
        do
            id = dm::filters::g_nextID++;
        while (listed(id) || id == kNoFilterID);
        // The identifier lives in the plug-in; the host reads it back through getID on every
        // query.
        plugin->setID(id);
    }
    m_list->plugins.push_back(std::move(plugin));
    return 1;
}

int CVelImageFilter::GetFilterCount() const {
    return int(m_list->plugins.size());
}

const char* CVelImageFilter::GetFilterName(int index) const {
    const Plugin* p = m_list->at(index);
    return p ? p->getName() : nullptr;
}

uint32_t CVelImageFilter::GetFilterID(int index) const {
    const Plugin* p = m_list->at(index);
    return p ? p->getID() : kNoFilterID;
}

// A linear search that returns the first match, or -1 if no plug-in has the identifier.
int CVelImageFilter::FilterIDToIndex(uint32_t id) const {
    for (size_t i = 0; i < m_list->plugins.size(); ++i)
        if (m_list->plugins[i]->getID() == id) return int(i);
    return -1;
}

// Depends only on the image: a non-null image of 24 bits.
int CVelImageFilter::CanApplyFilter(HVLDIB image) const {
    return image && VLGetBitCount(image) == 24;
}

int CVelImageFilter::HasConfigDialog(int index) const {
    const Plugin* p = m_list->at(index);
    return p ? p->hasDialog() : 0;
}

// When there is no image, the dialog is shown with bitmap resource 1 of the library containing
// VLInitializeFilter; if that resource is missing, the plug-in receives null.
void* CVelImageFilter::ShowConfigDialog(int index, void* parentWindow, HVLDIB image) const {
    const Plugin* p = m_list->at(index);
    if (!p) return nullptr;
    if (image) return p->showDialog(parentWindow, image);
    // The sample picture is bitmap resource 1 of this library.
    dm::SharedLibrary self = dm::SharedLibrary::containing(reinterpret_cast<const void*>(&VLInitializeFilter));
    HVLDIB sample = VLLoadFromResource(self.handle(), 1, VL_RT_BITMAP);
    void* param = p->showDialog(parentWindow, sample);
    // The sample is freed as soon as the dialog returns, so it exists only for the length of that
    // call.
    VLDestroyDIB(sample);
    return param;
}

// No bit-count check is made here; the plug-in decides whether to accept the image.
int CVelImageFilter::ApplyFilter(int index, HVLDIB image, void* param, const VLRect* rect) const {
    const Plugin* p = m_list->at(index);
    return p ? p->apply(image, param, rect) : 0;
}

// The block is handed back to the plug-in at this index, which allocated it in its dialog.
void CVelImageFilter::ReleaseFilterParam(int index, void* param) const {
    if (const Plugin* p = m_list->at(index)) p->release(param);
}

// Holds a copy of the host, so it shares the host's plug-ins and keeps them loaded.
CVelImageFilterChooser::CVelImageFilterChooser(const CVelImageFilter& filter) : m_filter(filter) {}
CVelImageFilterChooser::CVelImageFilterChooser(const CVelImageFilterChooser& other) = default;
CVelImageFilterChooser& CVelImageFilterChooser::operator=(const CVelImageFilterChooser& other) = default;
CVelImageFilterChooser::~CVelImageFilterChooser() = default;

// ---- The process-wide instance ---------------------------------------------------------------

namespace {
// Destroyed, with every plug-in it loaded, when this library is unloaded.
std::unique_ptr<CVelImageFilter> g_instance;
} // namespace

extern "C" {

int VLInitializeFilter(const char* folder) {
    // The old instance, and every plug-in only it held, is freed before the new folder is read, so
    // the two sets are never loaded at the same time.
    g_instance.reset();
    g_instance = std::make_unique<CVelImageFilter>(folder);
    return VLGetFitlerCount();
}

int VLGetFitlerCount() {
    return g_instance ? g_instance->GetFilterCount() : 0;
}
const char* VLGetFitlerName(int index) {
    return g_instance ? g_instance->GetFilterName(index) : nullptr;
}
uint32_t VLGetFilterID(int index) {
    return g_instance ? g_instance->GetFilterID(index) : kNoFilterID;
}
int VLFilterIDToIndex(uint32_t id) {
    return g_instance ? g_instance->FilterIDToIndex(id) : -1;
}
int VLCanApplyFilter(HVLDIB image) {
    return g_instance ? g_instance->CanApplyFilter(image) : 0;
}
int VLHasConfigDialog(int index) {
    return g_instance ? g_instance->HasConfigDialog(index) : 0;
}
// Like the other exports, this answers with null, 0 or -1 until VLInitializeFilter has created an
// instance.
void* VLShowConfigDialog(int index, void* parentWindow, HVLDIB image) {
    return g_instance ? g_instance->ShowConfigDialog(index, parentWindow, image) : nullptr;
}
int VLApplyFilter(int index, HVLDIB image, void* param, const VLRect* rect) {
    return g_instance ? g_instance->ApplyFilter(index, image, param, rect) : 0;
}
void VLReleaseFilterParam(int index, void* param) {
    if (g_instance) g_instance->ReleaseFilterParam(index, param);
}

} // extern "C"
