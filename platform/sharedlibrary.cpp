// SPDX-License-Identifier: MIT
#include "platform/sharedlibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <utility>

namespace dm {

SharedLibrary::~SharedLibrary() {
    close();
}

// The handle moves and the source is left with nullptr, so only one destructor calls dlclose.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // The self-check keeps close() from unloading the handle about to be kept.
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool SharedLibrary::open(const std::string& path) {
    // A failed open leaves the object closed, with only the new error set.
    close();
    m_error.clear();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        // dlerror can return null, in which case the message names the path instead.
        m_error = why ? why : "cannot load " + path;
    }
    return m_handle != nullptr;
}

void SharedLibrary::close() {
    if (m_handle) dlclose(std::exchange(m_handle, nullptr));
}

void* SharedLibrary::symbol(const char* name) const {
    return m_handle ? ownSymbol(m_handle, name) : nullptr;
}

// A null handle means the program: it is opened only for this lookup and closed before returning.
// The found address is kept only when dladdr1 reports that the handle's own link map defines it.
// Any failure of dlinfo or dladdr1 counts as not found.
void* SharedLibrary::ownSymbol(void* handle, const char* name) {
    if (!name) return nullptr;
    void* program = nullptr;
    if (!handle) handle = program = dlopen(nullptr, RTLD_NOW);
    void* address = handle ? dlsym(handle, name) : nullptr;
    // dlsym searches the library's dependencies too; only the library's own definition counts.
    link_map* own = nullptr;
    Dl_info info;
    link_map* definer = nullptr;
    if (address && (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || !own ||
                    !dladdr1(address, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) || definer != own))
        address = nullptr;
    if (program) dlclose(program);
    return address;
}

SharedLibrary SharedLibrary::containing(const void* address) {
    SharedLibrary library;
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
        library.m_error = "address in no loaded module";
        return library;
    }
    // The main program's link map has an empty name; dlopen(nullptr) stands for it.
    const bool program = !map->l_name || !*map->l_name;
    // RTLD_NOLOAD only adds a reference to a module that is already loaded; it never loads one.
    // Failure means the module was unloaded after dladdr1 found it.
    library.m_handle = dlopen(program ? nullptr : map->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (!library.m_handle) library.m_error = "module no longer loaded";
    return library;
}

} // namespace dm
