// SPDX-License-Identifier: MIT
// Bitmap resources: a module that carries pictures exports the table `VLResources`; each bitmap
// is a packed DIB read by the same checked reader as files.
#include "filters/dib/dibdata.h"

#include "platform/sharedlibrary.h"

extern "C" HVLDIB VLLoadFromResource(void* module, uint32_t name, uint32_t type) {
    // Only the module's own table counts, not one of a library it depends on.
    const auto* table = static_cast<const VLResourceTable*>(dm::SharedLibrary::ownSymbol(module, "VLResources"));
    if (!table || type != VL_RT_BITMAP) return nullptr;
    for (uint32_t i = 0; i < table->count; ++i) {
        const VLResourceEntry& e = table->entries[i];
        if (e.name == name && e.type == type && e.data) return dm::vl::readPackedDib({e.data, e.size}).image;
    }
    return nullptr;
}
