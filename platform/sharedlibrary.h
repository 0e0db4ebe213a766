// SPDX-License-Identifier: MIT
// Libraries loaded while the program runs (filter plug-ins, the background image library):
// the loaded module, and the exports that module defines itself. Looking an export up never
// answers with a same-named symbol of one of the module's dependencies, so a plug-in that lacks
// an entry point is seen to lack it.
#pragma once

#include <string>

namespace dm {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary(); // unloads
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads `path` with every symbol bound at once and kept out of the global scope. A name
    // without '/' follows the usual search (the caller's run path, the system folders). False,
    // with error(), when the file is missing or is not a loadable library.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    void* handle() const { return m_handle; }
    const std::string& error() const { return m_error; }

    // The address of the export `name` defined in this very library, or nullptr.
    void* symbol(const char* name) const;
    template <typename F> F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }

    // The same lookup on a handle as dlopen gives it (nullptr: the program itself).
    static void* ownSymbol(void* handle, const char* name);

    // The library or program holding `address`, referenced once more so that it stays loaded
    // while the returned object lives. Not open when `address` belongs to no loaded module.
    static SharedLibrary containing(const void* address);

private:
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace dm
