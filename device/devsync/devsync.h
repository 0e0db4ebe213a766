// SPDX-License-Identifier: MIT
// devsync: the handheld half of memo synchronisation, loaded by the sync service through its four
// exports for the object type "deskmemo". A memo is known to the service by the object
// identifier (OID) of its sync marker (".SYN" in the SyncInfo folder), whose every rewrite marks
// the memo changed. The provider tells which memos changed since they were last synchronised
// with each of at most two desktop partners, sends a memo file in packets, writes arriving memos
// through memoutil (merged into the memo already there) and deletes memos deleted on the desktop.
//
// Per-memo sync records live in the device registry, HKCU "Software\Vantrel\SyncInfo\deskmemo",
// one binary value of 28 bytes per marker OID (named by the OID in decimal):
//   0..3 the OID, 4..7 and 8..11 nonzero when synchronised with partner 1 and 2,
//   12..19 and 20..27 the marker's last-write time (FILETIME) at that synchronisation.
//
// All four functions return nonzero for TRUE. The start and end notices go out on the session
// bus from /devsync (platform/qt/syncnotice.h).
#pragma once

#include "device/devsync/devsync_export.h"
#include "platform/replication.h"

// With a type name ("deskmemo", exactly): hands out a new object handler for the partner given
// by `partnerBit` (0x1 partner 1, 0x2 partner 2, neither: the partner stays as it was) and opens
// the sync records; FALSE for another name or without memory. Without a name: the service shuts
// the provider down; the records are closed. Without the records every memo counts as changed.
extern "C" DEVSYNC_EXPORT int InitObjType(const char16_t* typeName, IReplObjHandler** handler, uint32_t partnerBit);
// Whether a change of the file system (or, without a change flag, an existing object during the
// enumeration) concerns a memo, and how it is to be reported.
extern "C" DEVSYNC_EXPORT int ObjectNotify(ReplObjectNotify* notify);
// The number of memos, their total size and the last-write time of the last one listed.
extern "C" DEVSYNC_EXPORT int GetObjTypeInfo(ReplObjectTypeInfo* info);
// Status 1 (begins) and 2 (ended) go out as the start and end notices; after the start notice a
// running pocketmemo is asked to save the memo it shows (waiting up to 5 s), so that the
// enumeration that follows sees it. From "begins" to
// "ended" the sync records and new object identifiers are kept in memory and new memo files are
// not flushed one by one; REPL_DEVICE_SYNC_CHECKPOINT and "ended" write them down and flush,
// answering FALSE when that failed. Otherwise TRUE.
extern "C" DEVSYNC_EXPORT int ReportStatus(const char16_t* typeName, uint32_t status, uint32_t param);
