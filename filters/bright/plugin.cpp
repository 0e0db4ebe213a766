// SPDX-License-Identifier: MIT
// The "BrCo" plug-in's eight exports. Applying the filter needs no window system: the dialog's
// code runs only when ShowConfigDialog is called, and then only inside a Qt Widgets program.
#include <memory>

#include "filters/bright/brightcontrast.h"
#include "filters/host/filterplugin.h"

#ifdef DM_BRIGHT_DIALOG
#include <dlfcn.h>

#include <QApplication>

#include "filters/bright/brightdialog.h"
#endif

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr uint32_t kOwnFilterID = 17;
uint32_t g_filterID = kOwnFilterID;

#ifdef DM_BRIGHT_DIALOG
// Qt's libraries are not made to be unloaded, yet they came into the process with this plug-in
// when the program had none of them (a command-line tool): they stay when the plug-in goes.
const bool g_qtPinned = [] {
    Dl_info info;
    if (!dladdr(reinterpret_cast<const void*>(&QApplication::staticMetaObject), &info) || !info.dli_fname) return false;
    void* widgets = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    if (widgets) dlclose(widgets);
    return widgets != nullptr;
}();
#endif
} // namespace

PLUGIN_EXPORT int32_t GetFilterVersion() {
    return kFilterVersion;
}
PLUGIN_EXPORT uint32_t GetFilterID() {
    return g_filterID;
}
PLUGIN_EXPORT void SetFilterID(uint32_t id) {
    g_filterID = id;
}
PLUGIN_EXPORT const char* GetFilterName() {
    return "BrCo";
}
PLUGIN_EXPORT int HasConfigDialog() {
    return 1;
}

PLUGIN_EXPORT void* ShowConfigDialog(void* parentWindow, HVLDIB image) {
#ifdef DM_BRIGHT_DIALOG
    if (!image || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    dm::bright::BrightContrastDialog dialog(image, static_cast<QWidget*>(parentWindow));
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return new dm::bright::Params(dialog.params());
#else
    (void)parentWindow;
    (void)image;
    return nullptr;
#endif
}

PLUGIN_EXPORT int ApplyFilter(HVLDIB image, void* param, const VLRect* rect) {
    const auto* block = static_cast<const dm::bright::Params*>(param);
    return dm::bright::applyBrightnessContrast(image, block ? *block : dm::bright::kDefaultParams, rect);
}

PLUGIN_EXPORT void ReleaseParam(void* param) {
    delete static_cast<dm::bright::Params*>(param);
}
