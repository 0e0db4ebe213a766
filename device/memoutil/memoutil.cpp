// SPDX-License-Identifier: MIT
// Reading, writing and deleting device memo files.
#include "device/memoutil/memoutil.h"

#include "device/memoutil/internal.h"
#include "device/memoutil/vmcformat.h"
#include "platform/atomicfile.h"
#include "platform/device/deviceroot.h"

#include <cstdlib>
#include <cstring>
#include <new>

using namespace dm::memoutil;
namespace fs = std::filesystem;

namespace {

fs::path hostFile(const char16_t* devicePath) { return dm::device::hostPath(view(devicePath)); }

void removeCompanion(int (*name)(const char16_t*, char16_t*), const char16_t* memoPath) {
    char16_t companion[VMCE_MAX_PATH];
    std::error_code ec;
    if (name(memoPath, companion)) fs::remove(hostFile(companion), ec);
}

} // namespace

tagVMCE_HEADER* VMF_NewHeader(const char16_t* path) {
    auto* header = new (std::nothrow) tagVMCE_HEADER{};
    if (!header || !path) return header;
    size_t n = view(path).size();
    header->path = new (std::nothrow) char16_t[n + 1];
    if (!header->path) {
        delete header;
        return nullptr;
    }
    std::memcpy(header->path, path, (n + 1) * sizeof(char16_t));
    return header;
}

tagVMCE_HEADER* VMF_ReadHeader(const char16_t* path) {
    if (!path) return nullptr;
    fs::path file = hostFile(path);
    // The time is taken before the content: a change in between makes the header look stale,
    // never fresh.
    std::optional<uint64_t> lastWrite = dm::device::lastWriteTime(file);
    std::string bytes;
    VmcRecords records;
    if (!lastWrite || !dm::readWholeFile(file, bytes) || scanVmcHeader(bytes, records) != VmcStatus::Ok) return nullptr;

    tagVMCE_HEADER* header = VMF_NewHeader(path);
    if (!header) return nullptr;
    decodeAttributes(records.attributes, header->attr);
    decodeExtension(records.extension, header->ext);
    header->lastWrite = *lastWrite;
    Sync_LoadStatusExPDA(header);
    return header;
}

uint8_t* VMF_ReadBody(const tagVMCE_HEADER* header, uint32_t& length) {
    length = 0;
    if (!header || !header->path) return nullptr;
    std::string bytes;
    VmcRecords records;
    if (!dm::readWholeFile(hostFile(header->path), bytes) || scanVmcBody(bytes, records) != VmcStatus::Ok) return nullptr;
    // The length was checked against the file, so this allocation is bounded by its size.
    auto* body = static_cast<uint8_t*>(std::calloc(size_t(records.bodyLength) + 1, 1));
    if (!body) return nullptr;
    std::memcpy(body, bytes.data() + records.bodyOffset, records.bodyLength);
    length = records.bodyLength;
    return body;
}

int VMF_WriteFile(tagVMCE_HEADER* header, const uint8_t* body, uint32_t length) {
    if (!header || !header->path) return 0;
    std::string_view content = body ? std::string_view(reinterpret_cast<const char*>(body), length) : std::string_view();
    fs::path file = hostFile(header->path);
    // Written beside the memo and renamed over it once complete: a failure or a crash leaves
    // the previous memo whole.
    if (!dm::writeFileAtomically(file, encodeVmc(*header, content))) return 0;
    // The marker comes last, so the sync provider never sees a change before it is complete.
    Sync_UpdateStatusExPDA(header);
    Sync_UpdateSyncFile(header);
    header->lastWrite = dm::device::lastWriteTime(file).value_or(0);
    return 1;
}

int VMF_UpdateHeader(tagVMCE_HEADER* header) {
    if (!header || !header->path) return 0;
    fs::path file = hostFile(header->path);
    // No memo file, nothing to update: leave no companions for a memo that does not exist.
    if (!dm::device::lastWriteTime(file)) return 0;
    uint32_t length = 0;
    uint8_t* body = VMF_ReadBody(header, length);
    if (body) {
        int written = VMF_WriteFile(header, body, length);
        VMF_FreeBody(body);
        if (written) return 1;
    }
    header->lastWrite = dm::device::lastWriteTime(file).value_or(header->lastWrite);
    Sync_UpdateStatusExPDA(header);
    Sync_UpdateSyncFile(header);
    return 0;
}

int VMF_DeleteFile(const tagVMCE_HEADER* header) {
    if (!header || !header->path) return 0;
    std::error_code ec;
    fs::path file = hostFile(header->path);
    fs::remove(file, ec);
    removeCompanion(Sync_GetSyncFile, header->path);
    removeCompanion(Sync_GetStatusPDAFile, header->path);
    return fs::exists(fs::symlink_status(file, ec)) ? 0 : 1;
}

void VMF_BeginBatch() { dm::beginDeferredFlushes(); }

int VMF_FlushBatch() { return dm::flushDeferredWrites() ? 1 : 0; }

int VMF_EndBatch() { return dm::endDeferredFlushes() ? 1 : 0; }

void VMF_FreeBody(uint8_t* body) { std::free(body); }

void VMF_FreeHeader(tagVMCE_HEADER* header) {
    if (!header) return;
    delete[] header->path;
    std::free(header->extra);
    delete header;
}
