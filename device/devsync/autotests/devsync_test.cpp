// SPDX-License-Identifier: MIT
// The handheld provider as the sync service loads it.
#include "device/devsync/syncrecords.h"
#include "device/memoutil/memoutil.h"
#include "device/memoutil/vmcformat.h"
#include "platform/atomicfile.h"
#include "platform/device/deviceroot.h"
#include "platform/device/objectids.h"
#include "platform/le.h"
#include "platform/replpackets.h"
#include "testsupport/replfeed.h"
#include "platform/replication.h"
#include "testsupport/devicetestroot.h"

#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

using namespace dm;
using namespace dm::devsync;
namespace fs = std::filesystem;

namespace {

struct Provider {
    Provider() {
        // RTLD_NOW resolves every symbol at load time. The library is loaded once through the
        // static in provider() and shared by all tests.
        handle = dlopen(DEVSYNC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        // EXPECT is used because ASSERT cannot return from a constructor. SetUp asserts that init
        // was found.
        EXPECT_TRUE(handle) << dlerror();
        init = reinterpret_cast<InitObjTypeFn>(dlsym(handle, "InitObjType"));
        notify = reinterpret_cast<ObjectNotifyFn>(dlsym(handle, "ObjectNotify"));
        typeInfo = reinterpret_cast<GetObjTypeInfoFn>(dlsym(handle, "GetObjTypeInfo"));
        status = reinterpret_cast<ReportStatusFn>(dlsym(handle, "ReportStatus"));
    }
    void* handle = nullptr;
    InitObjTypeFn init = nullptr;
    ObjectNotifyFn notify = nullptr;
    GetObjTypeInfoFn typeInfo = nullptr;
    ReportStatusFn status = nullptr;
};

Provider& provider() {
    static Provider p;
    return p;
}

struct Answer {
    int result = 0;
    uint32_t changed = 0, deleted = 0;
};

class DevsyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(provider().init);
        Sync_InitInfo();
        handler = openHandler(0x1);
    }
    void TearDown() override {
        if (handler) handler->Release();
        provider().init(nullptr, nullptr, 0);
    }

    IReplObjHandler* openHandler(uint32_t partnerBit) {
        IReplObjHandler* h = nullptr;
        // init answers 1 for the exact type name "deskmemo" and fills the handler. partnerBit
        // selects the partner whose changes are reported.
        EXPECT_EQ(provider().init(u"deskmemo", &h, partnerBit), 1);
        return h;
    }

    Answer notifyOf(uint32_t oid, uint32_t flags) {
        ReplObjectNotify n;
        // Nine characters are copied: the eight letters and the terminating NUL.
        std::char_traits<char16_t>::copy(n.typeName, u"deskmemo", 9);
        n.flags = REPL_NOTIFY_FILE | flags;
        n.oid = oid;
        Answer a;
        a.result = provider().notify(&n);
        a.changed = n.changedCount;
        a.deleted = n.deletedCount;
        // On success, except for a clear-change request, the provider points `objects` at the oid
        // it was asked about.
        if (a.result && !(flags & REPL_NOTIFY_CLEAR_CHANGE)) {
            EXPECT_EQ(n.objects ? *n.objects : 0, oid);
        }
        return a;
    }

    // A memo written as pocketmemo writes it; returns its device path.
    std::u16string writeMemo(const std::u16string& name, std::string body, double modified = 46000.5) {
        std::u16string path = std::u16string(__szMemoDesktopPath) + name;
        tagVMCE_HEADER* h = VMF_NewHeader(path.c_str());
        h->attr.modified = modified;
        h->attr.guid[0] = 7;
        h->ext.extSignature = 0x53;
        h->ext.extSize = 18;
        h->zoom = 150;
        EXPECT_EQ(VMF_WriteFile(h, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size())), 1);
        VMF_FreeHeader(h);
        return path;
    }
    uint32_t markerOid(const std::u16string& memoPath) {
        char16_t marker[VMCE_MAX_PATH];
        EXPECT_TRUE(Sync_GetSyncFile(memoPath.c_str(), marker));
        // The oid comes from the memo's marker file, or 0 when the marker path has no object.
        return device::objectIdOf(marker).value_or(0);
    }

    std::string incomingFile(uint32_t kind, std::string body, double modified, uint8_t guidByte) {
        // The attribute values are distinctive so that the receive test can check they survived:
        // colour, alarm lead, guid byte.
        tagVMCE_HEADER h{};
        h.attr.kind = kind;
        h.attr.guid[0] = guidByte;
        h.attr.colour = 0x010000FF;
        h.attr.created = 45000;
        h.attr.modified = modified;
        h.attr.flags = 0x101;
        h.ext.extSignature = 0x53;
        h.ext.extSize = 18;
        h.ext.alarmTime = 45999.5;
        h.ext.alarmLead = 4;
        return memoutil::encodeVmc(h, body);
    }

    HRESULT receive(const std::string& file, uint32_t kind, ReplSetup& setup) {
        EXPECT_EQ(handler->Setup(&setup), S_OK);
        const HRESULT hr = test::feedPackets(*handler, file, kind);
        // Reset is called even when feeding failed. The feed's result is returned.
        handler->Reset(&setup);
        return hr;
    }

    test::DeviceTestRoot root;
    IReplObjHandler* handler = nullptr;
};

} // namespace

TEST(SyncRecords, ValuesOfOtherShapesCountAsAbsent) {
    // Oid 0x10001 is named "65537" in decimal. A full record encodes to 28 bytes.
    SyncRecord r{0x10001, {1, 0}, {123, 0}};
    std::string bytes = encodeRecord(r);
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(decodeRecord({"65537", reg::Type::Binary, bytes, 0}), r);
    // A longer binary value and a DWORD value are both rejected as absent.
    EXPECT_EQ(decodeRecord({"65537", reg::Type::Binary, bytes + "x", 0}), std::nullopt);
    EXPECT_EQ(decodeRecord({"65537", reg::Type::Dword, "", 5}), std::nullopt);
    // An 8-byte prefix still decodes: the oid and the first synced value are kept, and the missing
    // time reads as 0.
    std::optional<SyncRecord> shorter = decodeRecord({"65537", reg::Type::Binary, bytes.substr(0, 8), 0});
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->oid, 0x10001u);
    EXPECT_EQ(shorter->synced[0], 1u);
    EXPECT_EQ(shorter->time[0], 0u);
    // Record names are signed decimal, so 0xFFFFFFFF is "-1".
    EXPECT_EQ(recordName(0xFFFFFFFF), "-1");
}

TEST_F(DevsyncTest, InitAndIgnoredNotifications) {
    IReplObjHandler* h = nullptr;
    // Type names are compared case-sensitively. "Deskmemo" is refused and no handler is produced.
    EXPECT_EQ(provider().init(u"Deskmemo", &h, 1), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(device::registry().keyExists(reg::Hive::CurrentUser, kRecordsKey));
    EXPECT_EQ(provider().status(u"deskmemo", 1, 0), 1);

    const uint32_t oid = markerOid(writeMemo(u"VMT1.VMC", "x"));
    ReplObjectNotify n;
    std::char_traits<char16_t>::copy(n.typeName, u"deskmemo", 9);
    n.oid = oid;
    n.flags = REPL_NOTIFY_CHANGED; // not about a file
    EXPECT_EQ(provider().notify(&n), 0);
    n.flags = REPL_NOTIFY_FILE | REPL_NOTIFY_CHANGED;
    // A size one byte short of the structure is refused.
    n.size = sizeof n - 1;
    EXPECT_EQ(provider().notify(&n), 0);
    n.size = sizeof n;
    // The capital 'D' is refused and the lowercase 'd' accepted, again showing the comparison is
    // case-sensitive.
    n.typeName[0] = u'D';
    EXPECT_EQ(provider().notify(&n), 0);
    n.typeName[0] = u'd';
    EXPECT_EQ(provider().notify(&n), 1);
    EXPECT_EQ(n.changedCount, 1u);
    // Objects that are not markers of existing memos.
    char16_t status[VMCE_MAX_PATH];
    Sync_GetStatusPDAFile(u"VMT1.VMC", status);
    // The view-state file of a memo has an object id but is not a marker, so it is not reported.
    EXPECT_EQ(notifyOf(device::objectIdOf(status).value(), 0).result, 0);
    EXPECT_EQ(notifyOf(0x7FFFFFF0, REPL_NOTIFY_DELETED).result, 0); // no record
}

TEST_F(DevsyncTest, ChangesPerPartner) {
    const std::u16string memo = writeMemo(u"VMT1.VMC", "body");
    const uint32_t oid = markerOid(memo);
    Answer a = notifyOf(oid, 0);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.changed, 1u); // never synchronised
    // Clearing the change answers 0, but it records partner 1 as synchronised.
    EXPECT_EQ(notifyOf(oid, REPL_NOTIFY_CLEAR_CHANGE).result, 0); // stored
    a = notifyOf(oid, 0);
    EXPECT_EQ(a.changed, 0u);
    EXPECT_EQ(a.deleted, 1u);
    // Partner 2 has not seen it.
    IReplObjHandler* second = openHandler(0x2);
    EXPECT_EQ(notifyOf(oid, 0).changed, 1u);
    EXPECT_EQ(notifyOf(oid, REPL_NOTIFY_CLEAR_CHANGE).result, 0);
    second->Release();
    // Neither bit keeps the partner: still partner 2.
    IReplObjHandler* same = openHandler(0);
    EXPECT_EQ(notifyOf(oid, 0).changed, 0u);
    same->Release();
    // Saving the memo again rewrites its marker: changed for both.
    writeMemo(u"VMT1.VMC", "edited");
    EXPECT_EQ(notifyOf(oid, 0).changed, 1u);
    IReplObjHandler* first = openHandler(0x1);
    EXPECT_EQ(notifyOf(oid, 0).changed, 1u);
    first->Release();
    // Asking with the CHANGED flag still reports the change.
    EXPECT_EQ(notifyOf(oid, REPL_NOTIFY_CHANGED).changed, 1u);
}

// A mark of "synchronised" stands for what went across: a save by pocketmemo after the memo was
// read, or an incoming memo that never arrived whole, still counts as a change.
TEST_F(DevsyncTest, MarksOnlyWhatWentAcross) {
    const std::u16string memo = writeMemo(u"VMT4.VMC", "read");
    const uint32_t oid = markerOid(memo);
    ASSERT_EQ(notifyOf(oid, 0).changed, 1u);
    ReplSetup out;
    out.read = 1;
    out.oid = oid;
    ASSERT_EQ(handler->Setup(&out), S_OK);
    const uint8_t* p = nullptr;
    uint32_t n = 0;
    // The small memo fits in a single packet.
    ASSERT_EQ(handler->GetPacket(&p, &n, 0), REPL_S_LAST_PACKET);
    handler->Reset(&out);
    // The save gets a later modified time than the copy that was read.
    writeMemo(u"VMT4.VMC", "saved while it was on its way", 46000.75);
    EXPECT_EQ(notifyOf(oid, REPL_NOTIFY_CLEAR_CHANGE).result, 0);
    EXPECT_EQ(notifyOf(oid, 0).changed, 1u);

    // The first of two packets arrives, the second is refused: the memo there is not marked.
    std::string first(REPL_PACKET_SIZE, 'm');
    le::putU32(first.data(), REPL_PACKET_KIND_TEXT);
    std::string second(40, 'm');
    le::putU32(second.data(), REPL_PACKET_KIND_UNUSABLE | REPL_PACKET_LAST);
    ReplSetup in;
    in.oid = oid;
    ASSERT_EQ(handler->Setup(&in), S_OK);
    EXPECT_EQ(handler->SetPacket(reinterpret_cast<const uint8_t*>(first.data()), uint32_t(first.size())), S_OK);
    EXPECT_NE(handler->SetPacket(reinterpret_cast<const uint8_t*>(second.data()), uint32_t(second.size())), S_OK);
    handler->Reset(&in);
    EXPECT_EQ(notifyOf(oid, 0).changed, 1u);
}

TEST_F(DevsyncTest, OrphanedAndDeletedMarkers) {
    const std::u16string memo = writeMemo(u"VMT2.VMC", "x");
    const uint32_t oid = markerOid(memo);
    char16_t marker[VMCE_MAX_PATH];
    Sync_GetSyncFile(memo.c_str(), marker);
    // The first notification creates the memo's record.
    EXPECT_EQ(notifyOf(oid, 0).result, 1); // gets a record
    // The marker is deleted: the record says it was a memo.
    fs::remove(device::hostPath(marker));
    Answer a = notifyOf(oid, REPL_NOTIFY_DELETED);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.deleted, 1u);
    // The deleted report removes the record, so a second deletion of the same oid answers 0.
    EXPECT_FALSE(device::registry().get(reg::Hive::CurrentUser, kRecordsKey, recordName(oid)));
    EXPECT_EQ(notifyOf(oid, REPL_NOTIFY_DELETED).result, 0);

    // A marker whose memo file went away behind the provider's back is removed, never reported.
    const std::u16string other = writeMemo(u"VMT3.VMC", "y");
    const uint32_t otherOid = markerOid(other);
    // Only the memo file is removed; its marker stays behind.
    fs::remove(device::hostPath(other));
    EXPECT_EQ(notifyOf(otherOid, 0).result, 0);
    Sync_GetSyncFile(other.c_str(), marker);
    EXPECT_FALSE(fs::exists(device::hostPath(marker)));
}

TEST_F(DevsyncTest, TypeInfo) {
    ReplObjectTypeInfo info;
    std::char_traits<char16_t>::copy(info.typeName, u"deskmemo", 9);
    info.lastModified = 42;
    ASSERT_EQ(provider().typeInfo(&info), 1);
    // With no memos, both counts are 0 and lastModified keeps the caller's value, 42.
    EXPECT_EQ(info.objectCount, 0u);
    EXPECT_EQ(info.totalSize, 0u);
    EXPECT_EQ(info.lastModified, 42u);
    writeMemo(u"VMT1.VMC", std::string(100, 'a'));
    writeMemo(u"VMD2.VMC", std::string(50, 'b'));
    fs::path folder = device::hostPath(__szMemoDesktopPath);
    // A file with a memo-like name but no memo content is left out of the count and the size.
    std::ofstream(folder / "VMT3.VMC") << "not a memo";
    ASSERT_EQ(provider().typeInfo(&info), 1);
    EXPECT_EQ(info.objectCount, 2u);
    EXPECT_EQ(info.totalSize, fs::file_size(folder / "VMT1.VMC") + fs::file_size(folder / "VMD2.VMC"));
    // The time of the last memo in listing order (names ignoring case: VMD2, VMT1, VMT3).
    EXPECT_EQ(info.lastModified, device::lastWriteTime(folder / "VMT1.VMC").value());
    info.typeName[0] = u'x';
    // A wrong type name answers 0.
    EXPECT_EQ(provider().typeInfo(&info), 0);
}

TEST_F(DevsyncTest, ReceivingNewAndExistingMemos) {
    ReplSetup setup;
    setup.flags = REPL_SETUP_NEW;
    const std::string file = incomingFile(0, std::string(5000, 'n'), 46100.25, 0x55);
    ASSERT_EQ(receive(file, REPL_PACKET_KIND_TEXT, setup), S_OK);
    // A new object gets its oid through newOid. The memo's name is then checked for the VMT prefix
    // and the .VMC suffix.
    ASSERT_NE(setup.newOid, 0u);
    std::optional<std::u16string> marker = device::pathOfObject(setup.newOid);
    ASSERT_TRUE(marker);
    char16_t memoPath[VMCE_MAX_PATH];
    Sync_GetMemoFile(marker->c_str(), memoPath);
    const std::u16string name = fs::path(device::hostPath(memoPath)).filename().u16string();
    EXPECT_TRUE(name.starts_with(u"VMT"));
    EXPECT_TRUE(name.ends_with(u".VMC"));
    tagVMCE_HEADER* h = VMF_ReadHeader(memoPath);
    ASSERT_TRUE(h);
    // Both partners' synchronised stamps take the incoming memo's modified time.
    EXPECT_EQ(h->attr.syncedPartner1, 46100.25);
    EXPECT_EQ(h->attr.syncedPartner2, 46100.25);
    EXPECT_EQ(h->attr.guid[0], 0x55); // the desktop memo's identity travels along
    EXPECT_EQ(h->attr.colour, 0x010000FFu);
    EXPECT_EQ(h->ext.alarmLead, 4u);
    uint32_t length = 0;
    uint8_t* body = VMF_ReadBody(h, length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body), length), std::string(5000, 'n'));
    VMF_FreeBody(body);
    VMF_FreeHeader(h);
    // Marked synchronised by Reset: not sent back.
    EXPECT_EQ(notifyOf(setup.newOid, 0).changed, 0u);
    // No temporary file is left in the memo folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(device::hostPath(__szMemoDesktopPath)), {}), 1);

    // An update cut short after its first packet changes nothing and leaves nothing behind.
    ReplSetup cut;
    cut.oid = setup.newOid;
    ASSERT_EQ(handler->Setup(&cut), S_OK);
    // This packet is built by hand: a 4-byte flag word of 1, then the start of a new file. No last
    // packet follows before Reset.
    std::string first("\x01\0\0\0", 4);
    first += incomingFile(0, std::string(5000, 'u'), 46150.5, 0x55).substr(0, REPL_PACKET_SIZE - 4);
    EXPECT_EQ(handler->SetPacket(reinterpret_cast<const uint8_t*>(first.data()), uint32_t(first.size())), S_OK);
    handler->Reset(&cut);
    h = VMF_ReadHeader(memoPath);
    ASSERT_TRUE(h);
    // The modified time of the first receive is unchanged, so the update was not applied.
    EXPECT_EQ(h->attr.modified, 46100.25);
    VMF_FreeHeader(h);
    EXPECT_EQ(std::distance(fs::directory_iterator(device::hostPath(__szMemoDesktopPath)), {}), 1);

    // The existing memo takes the new content, keeps its view state and its identity.
    tagVMCE_HEADER* viewed = VMF_ReadHeader(memoPath);
    // Zoom 175 is stored as view state. The next receive must keep it.
    viewed->zoom = 175;
    Sync_UpdateStatusExPDA(viewed);
    VMF_FreeHeader(viewed);
    ReplSetup again;
    again.oid = setup.newOid;
    // The incoming guid byte 0x66 is ignored, so the memo keeps 0x55. Only partner 1's stamp
    // moves, since this handler serves partner 1.
    ASSERT_EQ(receive(incomingFile(0x100, "ink", 46200.5, 0x66), REPL_PACKET_KIND_DRAWING, again), S_OK);
    EXPECT_EQ(again.newOid, setup.newOid);
    h = VMF_ReadHeader(memoPath);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->attr.kind, 0x100u);
    EXPECT_EQ(h->attr.guid[0], 0x55);
    EXPECT_EQ(h->attr.modified, 46200.5);
    EXPECT_EQ(h->attr.syncedPartner1, 46200.5);
    EXPECT_EQ(h->attr.syncedPartner2, 46100.25);
    EXPECT_EQ(h->zoom, 175);
    VMF_FreeHeader(h);

    // A damaged incoming file is refused and the memo stays; an unknown object cannot be written.
    ReplSetup broken;
    broken.oid = setup.newOid;
    EXPECT_EQ(receive("VMCE11\x1A" "damaged", REPL_PACKET_KIND_TEXT, broken), REPL_E_OBJECT_UNUSABLE);
    h = VMF_ReadHeader(memoPath);
    ASSERT_TRUE(h);
    // The refused file left the memo at its last received time.
    EXPECT_EQ(h->attr.modified, 46200.5);
    VMF_FreeHeader(h);
    ReplSetup unknown;
    unknown.oid = 0x7FFFFFF0;
    // An oid with no marker cannot be written.
    EXPECT_EQ(receive(file, REPL_PACKET_KIND_TEXT, unknown), REPL_E_OBJECT_UNUSABLE);
    ReplSetup unusable;
    unusable.flags = REPL_SETUP_NEW;
    // A new object whose packets are marked unusable is refused.
    EXPECT_EQ(receive(file, REPL_PACKET_KIND_UNUSABLE, unusable), REPL_E_OBJECT_UNUSABLE);
}

TEST_F(DevsyncTest, SendingAndDeleting) {
    // The assert shows the written file is the body plus 129 bytes, 3997 bytes in all. This size
    // yields two packets.
    const std::u16string memo = writeMemo(u"VMD7.VMC", std::string(3997 - 129, 'd'));
    ASSERT_EQ(fs::file_size(device::hostPath(memo)), 3997u);
    const uint32_t oid = markerOid(memo);
    ReplSetup setup;
    setup.read = 1;
    setup.oid = oid;
    ASSERT_EQ(handler->Setup(&setup), S_OK);
    std::vector<uint32_t> flags;
    std::string data;
    HRESULT hr = S_OK;
    while (hr == S_OK) {
        const uint8_t* p = nullptr;
        uint32_t n = 0;
        hr = handler->GetPacket(&p, &n, 0);
        // succeeded() accepts both S_OK and REPL_S_LAST_PACKET. Each packet is a 4-byte flag word
        // followed by file bytes.
        ASSERT_TRUE(succeeded(hr));
        flags.push_back(le::getU32(p));
        data.append(reinterpret_cast<const char*>(p) + 4, n - 4);
    }
    handler->Reset(&setup);
    EXPECT_EQ(hr, REPL_S_LAST_PACKET);
    EXPECT_EQ(flags, (std::vector<uint32_t>{0x02, 0x30}));
    std::string file;
    ASSERT_TRUE(readWholeFile(device::hostPath(memo), file));
    // The packet bodies joined together equal the memo file byte for byte.
    EXPECT_EQ(data, file);

    ReplSetup missing;
    missing.read = 1;
    missing.oid = 0x7FFFFFF0;
    // Setup's result is not checked here. The failure shows up in GetPacket.
    handler->Setup(&missing);
    const uint8_t* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(handler->GetPacket(&p, &n, 0), REPL_E_OBJECT_UNUSABLE);
    handler->Reset(&missing);

    // Deleted on the desktop: memo and marker go, the view-state file stays.
    EXPECT_EQ(notifyOf(oid, REPL_NOTIFY_CLEAR_CHANGE).result, 0);
    ReplSetup del;
    del.oid = oid;
    EXPECT_EQ(handler->DeleteObj(&del), S_OK);
    EXPECT_FALSE(fs::exists(device::hostPath(memo)));
    char16_t path[VMCE_MAX_PATH];
    Sync_GetSyncFile(memo.c_str(), path);
    EXPECT_FALSE(fs::exists(device::hostPath(path)));
    Sync_GetStatusPDAFile(memo.c_str(), path);
    EXPECT_TRUE(fs::exists(device::hostPath(path)));
    EXPECT_FALSE(device::registry().get(reg::Hive::CurrentUser, kRecordsKey, recordName(oid)));
    // A second delete of the same object fails.
    EXPECT_EQ(handler->DeleteObj(&del), REPL_E_OBJECT_UNUSABLE);
}
