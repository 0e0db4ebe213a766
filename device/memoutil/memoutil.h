// SPDX-License-Identifier: MIT
// memoutil: the device memo file (".VMC": a signature, two tagged attribute blocks, the body
// and an end tag) and its two companions in the SyncInfo folder, the view-state file (".VMS")
// and the sync marker (".SYN") whose every rewrite tells the device sync provider that the memo
// changed; plus the path and file helpers the device programs share.
//
// Paths are UTF-16 device paths, NUL-terminated, mapped below the device root
// (platform/device/deviceroot.h). Functions return nonzero (or a pointer) on success and 0 (or
// null) on failure; none shows a message or throws.
#pragma once

#include <cstdint>

#define MEMOUTIL_EXPORT __attribute__((visibility("default")))

// Characters in a device path buffer, its terminating NUL included (MAX_PATH).
constexpr int VMCE_MAX_PATH = 260;

// Memo kinds, byte 1 of tagVMCE_HEADER::Attributes::kind.
constexpr uint8_t VMCE_KIND_TEXT = 0;
constexpr uint8_t VMCE_KIND_DRAWING = 1;

// One memo as the device programs hold it. Owned by whoever obtained it from VMF_NewHeader or
// VMF_ReadHeader; released only with VMF_FreeHeader. The fields follow the file's order; they
// are naturally aligned in memory (so they bind to references safely) and the byte layout of
// the file lives with the reader and writer (vmcformat.h).
struct tagVMCE_HEADER {
    // Block 1 of the file (80 bytes, tag 0x10).
    struct Attributes {
        uint32_t kind;          // byte 1: VMCE_KIND_TEXT or VMCE_KIND_DRAWING; bytes 0, 2, 3 zero
        uint8_t guid[16];       // identity of the memo, kept across synchronisation
        uint8_t reserved[20];   // desktop window state, carried only from the desktop
        uint32_t colour;        // palette index, or 0x01000000 | RGB (red in the low byte)
        double created;         // OLE Automation dates, local time
        double modified;        // last change of the content
        double syncedPartner1;  // `modified` as last written from desktop partner 1
        double syncedPartner2;  // the same for partner 2
        uint32_t flags;         // the desktop memo's flag word
    } attr;
    // Block 2 of the file (18 bytes, tag 0x20).
    struct Extension {
        uint8_t extSignature;   // 0x53 ('S')
        uint8_t zero;
        uint32_t extSize;       // 18
        double alarmTime;       // OLE Automation date, 0.0 for no alarm
        uint32_t alarmLead;     // alarm lead-time index
    } ext;
    uint32_t dirty;     // the view state changed and the status file is not yet rewritten
    int32_t selStart;   // view state, kept in the status file
    int32_t selEnd;
    int32_t scrollPos;
    int32_t zoom;       // percent; the application treats values below 30 as 100
    char16_t* path;     // the memo file's device path, owned by the header
    uint64_t lastWrite; // the memo file's last-write time (FILETIME) at the last read or write
    void* extra;        // the application's; VMF_FreeHeader releases it with free()
};
typedef tagVMCE_HEADER VMCE_HEADER;

// The two folders, each ending in a backslash once Sync_InitInfo has run (it runs when the
// library is loaded, and again whenever a path function finds its buffer empty).
extern "C" MEMOUTIL_EXPORT char16_t __szSyncInfoPath[VMCE_MAX_PATH];
extern "C" MEMOUTIL_EXPORT char16_t __szMemoDesktopPath[VMCE_MAX_PATH];

// A zeroed header; keeps a private copy of `path` when it is not null. Touches no file.
MEMOUTIL_EXPORT tagVMCE_HEADER* VMF_NewHeader(const char16_t* path);
// Reads the memo file's blocks, its last-write time and then its view state from the status
// file. Null when the file cannot be opened, its signature differs, block 1 or block 2 is
// missing or cut short, or no end tag is found.
MEMOUTIL_EXPORT tagVMCE_HEADER* VMF_ReadHeader(const char16_t* path);
// The body of the memo file named by `header->path`, zero-terminated one byte past `length`
// (a body of length 0 gives a valid buffer). Null when the file or signature is bad, a record
// runs past the end of the file, there is no body record or no end tag follows. Release with
// VMF_FreeBody.
MEMOUTIL_EXPORT uint8_t* VMF_ReadBody(const tagVMCE_HEADER* header, uint32_t& length);
// Writes the whole memo file from the header and `body` (null counts as empty), then the
// status file and the sync marker, and refreshes `lastWrite`. The new file is written beside
// the old one and renamed over it once complete: on failure (0) the previous memo stays whole
// and the companions are not touched.
MEMOUTIL_EXPORT int VMF_WriteFile(tagVMCE_HEADER* header, const uint8_t* body, uint32_t length);
// Rewrites the file's blocks from the header keeping its body (the file is left as it is when
// its body cannot be read), then refreshes `lastWrite`, the status file and the marker.
// Nonzero when the memo file was rewritten.
MEMOUTIL_EXPORT int VMF_UpdateHeader(tagVMCE_HEADER* header);
// Deletes the memo file, its marker and its status file; the header stays. Nonzero when the
// memo file is gone afterwards.
MEMOUTIL_EXPORT int VMF_DeleteFile(const tagVMCE_HEADER* header);
MEMOUTIL_EXPORT void VMF_FreeBody(uint8_t* body);             // null allowed
MEMOUTIL_EXPORT void VMF_FreeHeader(tagVMCE_HEADER* header);  // frees path and extra too; null allowed

// For a run that writes many memos and records them in one go (the sync provider's
// checkpoints): from VMF_BeginBatch to VMF_EndBatch in this process, memo and status files that
// did not exist yet are created without a flush each; VMF_FlushBatch makes them durable with one
// flush per file system, and must return nonzero before anything records that they exist.
// Replacing an existing file still flushes first, so a power loss never costs a memo that was
// there. Calls nest; VMF_FlushBatch and VMF_EndBatch return 0 when the flush failed.
MEMOUTIL_EXPORT void VMF_BeginBatch();
MEMOUTIL_EXPORT int VMF_FlushBatch();
MEMOUTIL_EXPORT int VMF_EndBatch();

// Fills both folder buffers from the device registry (HKLM "Software\Vantrel\pocketmemo",
// values "Sync" and "Path") or their defaults and creates both folders. Always 1.
MEMOUTIL_EXPORT int Sync_InitInfo();
// From any path (memo, marker or status file) take the base name and write into `out`
// (VMCE_MAX_PATH characters) the memo file, marker or status file path. 0 when the result
// would not fit or `anyPath` is null.
MEMOUTIL_EXPORT int Sync_GetMemoFile(const char16_t* anyPath, char16_t* out);
MEMOUTIL_EXPORT int Sync_GetSyncFile(const char16_t* anyPath, char16_t* out);
MEMOUTIL_EXPORT int Sync_GetStatusPDAFile(const char16_t* anyPath, char16_t* out);
// Writes 81 00 00 00 at the start of the memo's marker, creating it when absent and never
// truncating it, so that its last-write time changes. Nonzero when the 4 bytes were written.
MEMOUTIL_EXPORT int Sync_UpdateSyncFile(const tagVMCE_HEADER* header);
// Replaces the memo's status file with its 20 bytes from the header.
MEMOUTIL_EXPORT int Sync_UpdateStatusExPDA(const tagVMCE_HEADER* header);
// Takes the view state from the first 20 bytes of the status file (a short file counts the
// missing bytes as 0) and clears `dirty`; 0 and the header untouched when it cannot be read.
MEMOUTIL_EXPORT int Sync_LoadStatusExPDA(tagVMCE_HEADER* header);

// Path helpers. `out` holds VMCE_MAX_PATH characters; a result that would not fit is cut to
// VMCE_MAX_PATH - 1 characters and the function returns 0.
MEMOUTIL_EXPORT int CfxCeFileExist(const char16_t* path);
// `path` cut at its last "."; 0 (with the whole path copied) when it has none.
MEMOUTIL_EXPORT int CfxCeGetFileName(const char16_t* path, char16_t* out);
// What follows the last "\" or "/" (the whole path when there is none).
MEMOUTIL_EXPORT int CfxCeGetFNameExt(const char16_t* path, char16_t* out);
// The last "." and what follows it, upper-cased; 0 when there is no ".".
MEMOUTIL_EXPORT int CfxCeGetFileExt(const char16_t* path, char16_t* out);
// The path up to and including its last "\" or "/"; 0 (and `out` empty) when there is none.
MEMOUTIL_EXPORT int CfxCeGetFileFolder(const char16_t* path, char16_t* out);
// Appends "\" to a VMCE_MAX_PATH buffer unless it is empty, already ends in "\" or is full.
MEMOUTIL_EXPORT void CfxCeAppendSlash(char16_t* path);
// `text` in the device code page (CP949) in a zeroed buffer of (characters + 8) bytes holding at
// most as many bytes as `text` has characters, never a cut character; release with free().
MEMOUTIL_EXPORT char* CfxCeGetMultiByte(const char16_t* text);
// Fills the 16 bytes of a new memo identity.
MEMOUTIL_EXPORT void CfxCeCreateGuid(uint8_t (&guid)[16]);
// platform: 1 for a "PocketPC", 2 for a "Palm PC2", else 0; majorVersion of the device system.
MEMOUTIL_EXPORT void CfxCeGetPlatformInfo(int& platform, int& majorVersion);
// 1 when both files open and hold the same bytes, else 0.
MEMOUTIL_EXPORT int CfxFileContentSame(const char16_t* pathA, const char16_t* pathB);
