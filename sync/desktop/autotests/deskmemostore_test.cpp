// SPDX-License-Identifier: MIT
#include "sync/desktop/deskmemostore.h"

#include "device/memoutil/vmcformat.h"
#include "platform/comobject.h"
#include "platform/le.h"
#include "platform/replpackets.h"
#include "testsupport/replfeed.h"
#include "sync/desktop/autotests/fixtures.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace dm;
using namespace dm::syncprov;
using memo::BodyKind;
namespace fs = std::filesystem;

namespace {

// Notification sink that only counts references; refs starts at 1 for the test's own hold, so
// TearDown can check the store gave back every reference it took. QueryInterface refuses every
// interface.
class CountingNotify final : public IReplNotify {
public:
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    HRESULT OnItemNotify(uint32_t, const char*, const char*, HREPLITEM, uint32_t) override { return S_OK; }
    uint32_t refs = 1;
};

// Builds a memo file in the handheld format through encodeVmc; modifiedSeed moves the modified
// time so that successive files differ.
std::string deviceFile(uint32_t modifiedSeed, std::string body, uint32_t flags = 0) {
    tagVMCE_HEADER h{};
    h.attr.created = 46000;
    h.attr.modified = 46000 + modifiedSeed;
    h.attr.flags = flags;
    h.ext.extSignature = 0x53;
    h.ext.extSize = 18;
    return memoutil::encodeVmc(h, body);
}

// What the handler produced for one object: the leading 32-bit little-endian word of each packet,
// the payload after it, and the last GetPacket result.
struct Packets {
    std::vector<uint32_t> flags;
    std::string data;
    HRESULT last = S_OK;
};

class StoreTest : public ::testing::Test {
protected:
    // The store gets a private memo folder and registry folder. The notice callback records every
    // status it is given, and the options dialog returns dialogAnswer, so tests can steer both.
    void SetUp() override {
        memoFolder = dir / "DeskTop";
        fs::create_directories(memoFolder);
        StoreEnvironment env;
        env.memoFolder = memoFolder;
        env.registryFolder = dir / "registry";
        env.modulePath = "/opt/syncprov.so";
        env.notice = [this](uint32_t status) { notices.push_back(status); };
        env.optionsDialog = [this](void*) { return dialogAnswer; };
        store = createStore(env);
        ASSERT_TRUE(store);
        ASSERT_EQ(store->Initialize(&notify, 0), S_OK);
    }
    // Handler and folder go before the store. After that, liveObjects must be zero, meaning every
    // object the store handed out was freed, and notify must be back to its own single reference.
    void TearDown() override {
        if (handler) handler->Release();
        if (folder) store->FreeObject(folder);
        store->Release();
        EXPECT_EQ(liveObjects().load(), 0);
        EXPECT_EQ(notify.refs, 1u);
    }

    // Each GetFolderInfo call hands out a new handler, so the previous one is released first. The
    // folder is passed by address, which lets the store keep a handle the caller already holds.
    // The filters are read again on every call.
    void openFolder() {
        if (handler) handler->Release();
        handler = nullptr;
        ASSERT_EQ(store->GetFolderInfo("deskmemo", &folder, &handler), S_OK);
        ASSERT_TRUE(folder && handler);
    }
    reg::Store registry() { return reg::Store(dir / "registry"); }

    // ObjectToBytes is called twice: with nullptr it reports the size, and then it fills the
    // buffer. The serialised form is a 4-byte kind followed by a NUL-terminated path, which is
    // read from offset 4.
    fs::path pathOf(HREPLOBJ item) {
        std::vector<uint8_t> bytes(store->ObjectToBytes(item, nullptr));
        store->ObjectToBytes(item, bytes.data());
        return fs::path(reinterpret_cast<const char*>(bytes.data() + 4));
    }

    // Walks FindFirstItem and FindNextItem until exists drops to 0, freeing each item once its
    // name is taken, and closes the search so that the next enumeration starts fresh.
    std::vector<std::string> enumerate() {
        std::vector<std::string> names;
        HREPLITEM item = nullptr;
        int exists = 0;
        EXPECT_EQ(store->FindFirstItem(folder, &item, &exists), S_OK);
        while (exists) {
            names.push_back(pathOf(item).filename().string());
            store->FreeObject(item);
            EXPECT_EQ(store->FindNextItem(folder, &item, &exists), S_OK);
        }
        store->FindItemClose(folder);
        return names;
    }

    // Builds the serialised item by hand: the kind word, then the path, zero-padded to
    // kSerialisedItemSize so the path ends in a NUL. UpdateItem without a source stamps the item
    // with the file's current time.
    HREPLITEM itemFor(const std::string& name) {
        std::string path = (memoFolder / name).string();
        std::vector<uint8_t> bytes(kSerialisedItemSize, 0);
        le::putU32(bytes.data(), uint32_t(ObjectKind::Item));
        std::memcpy(bytes.data() + 4, path.data(), path.size());
        HREPLITEM item = store->BytesToObject(bytes.data(), uint32_t(bytes.size()));
        EXPECT_TRUE(item);
        store->UpdateItem(folder, item, nullptr);
        return item;
    }

    // read = 1 asks the handler for packets from the store. The guard ends the loop even if the
    // handler never reports its last packet. Each packet must fit REPL_PACKET_SIZE, and its first
    // 4 bytes are split off as flags. Reset is always called, so the next Setup starts clean.
    Packets send(HREPLITEM item) {
        ReplSetup setup;
        setup.read = 1;
        setup.folder = folder;
        setup.item = item;
        Packets p;
        EXPECT_EQ(handler->Setup(&setup), S_OK);
        for (int guard = 0; guard < 100000; ++guard) {
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            p.last = handler->GetPacket(&data, &length, 0);
            if (!succeeded(p.last)) break;
            EXPECT_LE(length, REPL_PACKET_SIZE);
            p.flags.push_back(le::getU32(data));
            p.data.append(reinterpret_cast<const char*>(data) + 4, length - 4);
            if (p.last == REPL_S_LAST_PACKET) break;
        }
        handler->Reset(&setup);
        return p;
    }

    // Sends `file` to the store as packets; returns the last SetPacket result and the item.
    HRESULT receive(const std::string& file, uint32_t kind, uint32_t flags, HREPLITEM& item) {
        // setup.item may be null for a new object. After the feed it holds the item the handler
        // created or used, so it is copied back to the caller.
        ReplSetup setup;
        setup.folder = folder;
        setup.item = item;
        setup.flags = flags;
        EXPECT_EQ(handler->Setup(&setup), S_OK);
        const HRESULT hr = test::feedPackets(*handler, file, kind);
        handler->Reset(&setup);
        item = setup.item;
        return hr;
    }

    test::TempDir dir;
    fs::path memoFolder;
    IReplStore* store = nullptr;
    HREPLFLD folder = nullptr;
    IReplObjHandler* handler = nullptr;
    CountingNotify notify;
    std::vector<uint32_t> notices;
    int dialogAnswer = 1;
};

} // namespace

TEST_F(StoreTest, StoreInfoAndIdentity) {
    // A store that was never initialised still answers GetStoreInfo but fills nothing, so
    // programId stays empty.
    IReplStore* fresh = createStore({memoFolder, dir / "registry", "", {}, {}});
    ReplStoreInfo untouched;
    EXPECT_EQ(fresh->GetStoreInfo(&untouched), S_OK); // before Initialize: nothing filled
    EXPECT_EQ(untouched.programId[0], '\0');
    fresh->Release();

    uint8_t id[8] = {};
    ReplStoreInfo info;
    // The store id is 4 bytes long, so a 3-byte buffer is refused with E_OUTOFMEMORY; a large
    // enough size with no buffer gives E_POINTER.
    info.storeIdMax = 3;
    info.storeId = id;
    EXPECT_EQ(store->GetStoreInfo(&info), E_OUTOFMEMORY);
    info.storeIdMax = 8;
    info.storeId = nullptr;
    EXPECT_EQ(store->GetStoreInfo(&info), E_POINTER);
    info.storeId = id;
    ASSERT_EQ(store->GetStoreInfo(&info), S_OK);
    EXPECT_EQ(info.flags, REPL_STORE_SINGLE_THREADED);
    EXPECT_EQ(info.storeIdLength, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(id), 4), std::string("\x6B\x64\0\0", 4));
    EXPECT_STREQ(info.programId, "Vantrel.WinCE.deskmemoActiveSync");
    EXPECT_STREQ(info.description, "반트렐 rur");

    // Ids are ordered by length first and by bytes only when the lengths match: a (2 bytes) sorts
    // before c (3 zero bytes), and {1,2} sorts before {1,3}.
    const uint8_t a[] = {1, 2}, b[] = {1, 3}, c[] = {0, 0, 0};
    EXPECT_EQ(store->CompareStoreIDs(a, 2, c, 3), -1); // the shorter first, whatever its bytes
    EXPECT_EQ(store->CompareStoreIDs(c, 3, a, 2), 1);
    EXPECT_EQ(store->CompareStoreIDs(a, 2, b, 2), -1);
    EXPECT_EQ(store->CompareStoreIDs(b, 2, b, 2), 0);

    void* unknown = nullptr;
    // The interface comes back with an added reference, hence the Release; IClassFactory is not
    // offered.
    EXPECT_EQ(store->QueryInterface(IID_IReplStore, &unknown), S_OK);
    static_cast<IReplStore*>(unknown)->Release();
    EXPECT_EQ(store->QueryInterface(IID_IClassFactory, &unknown), E_NOINTERFACE);
}

TEST_F(StoreTest, FolderInfoSerialisedFormsAndValidity) {
    // Leftovers of a synchronisation cut short go when the next one starts; memos stay.
    for (const char* name : {"DRP1.DRD.CFT", "DRP2.DRD.~im", "DRD3.DRD.~dr", "DRP4.DRD", "notes.txt"})
        ASSERT_TRUE(writeFileAtomically(memoFolder / name, "x"));
    HREPLFLD f = nullptr;
    IReplObjHandler* h = nullptr;
    // The folder name is matched exactly, so "Deskmemo" is refused.
    EXPECT_EQ(store->GetFolderInfo("Deskmemo", &f, &h), E_INVALIDARG);
    openFolder();
    // Of the five files, only DRP4.DRD and notes.txt remain after opening: the ".CFT", ".~im" and
    // ".~dr" leftovers are removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(memoFolder), {}), 2);
    fs::remove(memoFolder / "DRP4.DRD");
    HREPLFLD kept = folder;
    openFolder(); // a folder the caller holds is kept
    EXPECT_EQ(folder, kept);
    // After a memo file is removed, the held folder reports a change.
    int changed = 0;
    EXPECT_EQ(store->IsFolderChanged(folder, &changed), S_OK);
    EXPECT_EQ(changed, 1);

    // A folder serialises to 264 bytes. BytesToObject needs that full length, and changing the
    // byte right after the kind word makes it reject the buffer as well.
    std::vector<uint8_t> bytes(store->ObjectToBytes(folder, nullptr));
    ASSERT_EQ(bytes.size(), 264u);
    store->ObjectToBytes(folder, bytes.data());
    HREPLOBJ again = store->BytesToObject(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(again);
    store->FreeObject(again);
    EXPECT_EQ(store->BytesToObject(bytes.data(), 263), nullptr); // cut short
    bytes[4] = 'X';                                               // another type
    EXPECT_EQ(store->BytesToObject(bytes.data(), uint32_t(bytes.size())), nullptr);

    ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / "DRP1.DRD", test::desktopMemo(BodyKind::Text, 0x101, "x")));
    HREPLITEM item = itemFor("DRP1.DRD");
    // An item serialises to 272 bytes; its round-tripped copy compares equal and does not count as
    // changed against the original.
    ASSERT_EQ(store->ObjectToBytes(item, nullptr), 272u);
    std::vector<uint8_t> itemBytes(272);
    store->ObjectToBytes(item, itemBytes.data());
    HREPLITEM copy = store->BytesToObject(itemBytes.data(), 272);
    ASSERT_TRUE(copy);
    EXPECT_EQ(store->CompareItem(item, copy), 0);
    EXPECT_EQ(store->IsItemChanged(folder, copy, item), 0);

    // Validity: another kind of handle, a file that went away, one no longer replicated.
    EXPECT_EQ(store->IsValidObject(item, nullptr, 0), E_HANDLE);
    EXPECT_EQ(store->IsValidObject(folder, folder, 0), E_HANDLE);
    EXPECT_EQ(store->IsValidObject(folder, nullptr, 0), S_OK);
    EXPECT_EQ(store->IsValidObject(folder, item, 0), S_OK);
    // With a folder but no item the answer is 1; with no folder it is 0.
    EXPECT_EQ(store->IsItemReplicated(folder, nullptr), 1);
    EXPECT_EQ(store->IsItemReplicated(nullptr, nullptr), 0);
    // Rewriting the memo with flags 0x001 instead of 0x101 makes the item count as gone and no
    // longer replicated, just as deleting the file does below.
    ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / "DRP1.DRD", test::desktopMemo(BodyKind::Text, 0x001, "x")));
    EXPECT_EQ(store->IsValidObject(folder, item, 0), REPL_E_OBJECT_GONE);
    EXPECT_EQ(store->IsItemReplicated(folder, item), 0);
    fs::remove(memoFolder / "DRP1.DRD");
    EXPECT_EQ(store->IsValidObject(folder, item, 0), REPL_E_OBJECT_GONE);
    // Copying a folder onto an item is refused (0); copying one item onto another succeeds (1).
    EXPECT_EQ(store->CopyObject(folder, item), 0);
    EXPECT_EQ(store->CopyObject(item, copy), 1);
    store->FreeObject(item);
    store->FreeObject(copy);
}

TEST_F(StoreTest, ItemChanges) {
    openFolder();
    const std::string body = test::rtfBody("a");
    ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / "DRP1.DRD", test::desktopMemo(BodyKind::Text, 0x101, body)));
    // The file is aged to 100 s before the item is stamped. Moving it to 99 s, one second newer
    // with the same bytes, is reported as a change.
    ASSERT_TRUE(test::ageFile(memoFolder / "DRP1.DRD", 100));
    HREPLITEM item = itemFor("DRP1.DRD");
    EXPECT_EQ(store->IsItemChanged(folder, item, nullptr), 0);
    ASSERT_TRUE(test::ageFile(memoFolder / "DRP1.DRD", 99)); // one second later, same bytes
    EXPECT_EQ(store->IsItemChanged(folder, item, nullptr), 1);
    HREPLITEM now = itemFor("DRP1.DRD");
    // The same file a second later is a change: its bytes cannot vouch for themselves.
    EXPECT_EQ(store->IsItemChanged(folder, now, item), 1);
    // A copy with the same bytes written within 5 seconds is the same memo.
    fs::copy_file(memoFolder / "DRP1.DRD", memoFolder / "DRP2.DRD");
    // DRP2 is aged to 97 s, two seconds from `now` at 99 s, which is within the 5-second window
    // with equal bytes. Once it is restamped at 90 s, nine seconds apart, it counts as changed.
    ASSERT_TRUE(test::ageFile(memoFolder / "DRP2.DRD", 97));
    HREPLITEM copy = itemFor("DRP2.DRD");
    EXPECT_EQ(store->IsItemChanged(folder, copy, now), 0);
    ASSERT_TRUE(test::ageFile(memoFolder / "DRP2.DRD", 90));
    store->UpdateItem(folder, copy, nullptr);
    EXPECT_EQ(store->IsItemChanged(folder, copy, now), 1);
    // UpdateItem from a source copies its time; a missing file cannot be examined.
    EXPECT_EQ(store->UpdateItem(folder, copy, now), S_OK);
    EXPECT_EQ(store->IsItemChanged(folder, copy, now), 0);
    // Once the file is gone, IsItemChanged reports no change and UpdateItem fails.
    fs::remove(memoFolder / "DRP1.DRD");
    EXPECT_EQ(store->IsItemChanged(folder, item, nullptr), 0);
    EXPECT_NE(store->UpdateItem(folder, item, nullptr), S_OK);
    for (HREPLITEM i : {item, now, copy}) store->FreeObject(i);
}

TEST_F(StoreTest, EnumerationWithLimitsKeepsTheFirstOfTheListing) {
    // Names with 'D' as their third letter hold ink. The listing comes back in case-insensitive
    // name order. DRX9.DRD is not picked up; the hidden .DRP8.DRD and the directory DRP7.DRD are
    // skipped as well.
    for (const char* name : {"DRP5.DRD", "DRP1.DRD", "DRD3.DRD", "DRP2.DRD", "drp4.drd"})
        ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / name,
                                               test::desktopMemo(name[2] == 'D' ? BodyKind::Ink : BodyKind::Text, 0x101, "x")));
    ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / "DRX9.DRD", test::desktopMemo(BodyKind::Text, 0x101, "x")));
    ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / ".DRP8.DRD", test::desktopMemo(BodyKind::Text, 0x101, "x")));
    fs::create_directory(memoFolder / "DRP7.DRD");
    openFolder();
    EXPECT_EQ(enumerate(), (std::vector<std::string>{"DRD3.DRD", "DRP1.DRD", "DRP2.DRD", "drp4.drd", "DRP5.DRD"}));

    // TotalCountLimit keeps the first 3 of the ordered listing. It takes effect only through
    // openFolder, which reads the filters.
    ASSERT_TRUE(registry().setDword(reg::Hive::CurrentUser, kFiltersKey, "TotalCountLimit", 3));
    openFolder(); // the filters are read here
    EXPECT_EQ(enumerate(), (std::vector<std::string>{"DRD3.DRD", "DRP1.DRD", "DRP2.DRD"}));
    EXPECT_EQ(enumerate(), (std::vector<std::string>{"DRD3.DRD", "DRP1.DRD", "DRP2.DRD"})); // counting starts again

    // A count limit of 0 means no limit. With DayLimit 7, a file 7 days 23 hours old is still
    // listed, while one 8 days and a minute old is not.
    ASSERT_TRUE(registry().setDword(reg::Hive::CurrentUser, kFiltersKey, "TotalCountLimit", 0));
    ASSERT_TRUE(registry().setDword(reg::Hive::CurrentUser, kFiltersKey, "DayLimit", 7));
    ASSERT_TRUE(test::ageFile(memoFolder / "DRP1.DRD", 7 * 86400 + 23 * 3600));
    ASSERT_TRUE(test::ageFile(memoFolder / "DRP2.DRD", 8 * 86400 + 60));
    openFolder();
    EXPECT_EQ(enumerate(), (std::vector<std::string>{"DRD3.DRD", "DRP1.DRD", "drp4.drd", "DRP5.DRD"}));

    // A memo folder that cannot be listed is an error, not an empty folder.
    fs::rename(memoFolder, dir / "moved");
    // On failure, item stays null.
    HREPLITEM item = nullptr;
    int exists = 1;
    EXPECT_FALSE(succeeded(store->FindFirstItem(folder, &item, &exists)));
    EXPECT_EQ(item, nullptr);
}

TEST_F(StoreTest, PacketsToTheHandheld) {
    openFolder();
    // Incompressible ink makes the handheld file grow byte for byte with the ink.
    std::mt19937 rng(3);
    // Random ink hardly compresses, so adding one byte grows the converted file by about one byte.
    // This lets the test reach exactly 3996 bytes, which still fits one packet; 3997 needs two.
    std::string ink(3600, '\0');
    for (char& c : ink) c = char(rng());
    // Despite its name, this writes the desktop ink memo with the given data; sizeNow converts it
    // and measures the result.
    auto deviceSize = [&](const std::string& data) {
        ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / "DRD1.DRD", test::desktopMemo(BodyKind::Ink, 0x101, data)));
    };
    auto sizeNow = [&] { return sync::deviceFileFromDesktop(memoFolder / "DRD1.DRD", BodyKind::Ink)->size(); };
    deviceSize(ink);
    while (sizeNow() < 3996) {
        ink += char(rng());
        deviceSize(ink);
    }
    ASSERT_EQ(sizeNow(), 3996u);
    HREPLITEM item = itemFor("DRD1.DRD");
    Packets one = send(item);
    // A lone packet carries 0x22. Split across two packets, the words are 0x02 and then 0x30, and
    // the payloads joined give back the whole file.
    EXPECT_EQ(one.flags, std::vector<uint32_t>{0x22});
    EXPECT_EQ(one.last, REPL_S_LAST_PACKET);
    EXPECT_EQ(one.data, *sync::deviceFileFromDesktop(memoFolder / "DRD1.DRD", BodyKind::Ink));

    ink += char(rng());
    deviceSize(ink);
    ASSERT_EQ(sizeNow(), 3997u);
    Packets two = send(item);
    EXPECT_EQ(two.flags, (std::vector<uint32_t>{0x02, 0x30}));
    EXPECT_EQ(two.data.size(), 3997u);

    // A text memo goes as kind 1; a memo that cannot be converted, or no item, is skipped.
    ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / "DRP1.DRD", test::desktopMemo(BodyKind::Text, 0x101, "{\\rtf1 t\\par}")));
    HREPLITEM text = itemFor("DRP1.DRD");
    EXPECT_EQ(send(text).flags, std::vector<uint32_t>{0x21});
    // Content that no longer parses as a memo makes GetPacket fail with REPL_E_OBJECT_UNUSABLE; so
    // does sending with no item at all.
    ASSERT_TRUE(writeFileAtomically(memoFolder / "DRP1.DRD", "damaged"));
    EXPECT_EQ(send(text).last, REPL_E_OBJECT_UNUSABLE);
    EXPECT_EQ(send(nullptr).last, REPL_E_OBJECT_UNUSABLE);
    // Nothing is left behind in the memo folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(memoFolder), {}), 2);
    store->FreeObject(item);
    store->FreeObject(text);
}

TEST_F(StoreTest, ReceivingNewChangedAndConflictMemos) {
    openFolder();
    HREPLITEM item = nullptr;
    // A 9000-byte body spans several packets. The handheld header carries flags 0, yet the stored
    // desktop memo ends up with 0x101.
    const std::string big = deviceFile(1, std::string(9000, 'r'), 0);
    ASSERT_EQ(receive(big, REPL_PACKET_KIND_TEXT, REPL_SETUP_NEW, item), S_OK);
    ASSERT_TRUE(item);
    fs::path path = pathOf(item);
    EXPECT_EQ(path.parent_path(), memoFolder);
    // A new memo gets a DRP*.DRD name in the memo folder, and its ".~im" temporary is gone once
    // the transfer is done.
    EXPECT_TRUE(path.filename().string().starts_with("DRP"));
    EXPECT_EQ(path.extension(), ".DRD");
    EXPECT_FALSE(fs::exists(path.string() + ".~im"));
    EXPECT_EQ(store->IsItemChanged(folder, item, nullptr), 0); // the item took the new file's time
    std::optional<memo::Memo> m = sync::readDesktopMemo(path, BodyKind::Text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->body, std::string(9000, 'r'));
    EXPECT_EQ(m->header.flags, 0x101u);

    // An existing item receives the changed memo in place.
    ASSERT_EQ(receive(deviceFile(2, "{\\rtf1 changed\\par}"), REPL_PACKET_KIND_TEXT, 0, item), S_OK);
    // The same path now holds the new body; no new file was made.
    EXPECT_EQ(sync::readDesktopMemo(path, BodyKind::Text)->body, "{\\rtf1 changed\\par}");
    // A drawing for a text memo's file is refused; so is a kind that cannot be transferred.
    EXPECT_EQ(receive(deviceFile(3, ""), REPL_PACKET_KIND_DRAWING, 0, item), REPL_E_OBJECT_UNUSABLE);
    EXPECT_EQ(receive(deviceFile(3, ""), REPL_PACKET_KIND_UNUSABLE, 0, item), E_INVALIDARG);
    // A damaged incoming file fails its conversion; the memo stays and no ".~im" is left.
    EXPECT_EQ(receive("VMCE11\x1A junk", REPL_PACKET_KIND_TEXT, 0, item), REPL_E_OBJECT_UNUSABLE);
    EXPECT_EQ(sync::readDesktopMemo(path, BodyKind::Text)->body, "{\\rtf1 changed\\par}");
    EXPECT_FALSE(fs::exists(path.string() + ".~im"));

    // A conflict object arrives as ".CFT": never enumerated, deleted whatever DelDesktop says.
    HREPLITEM conflict = nullptr;
    // NEW together with CONFLICT writes a ".CFT" file. Enumeration still shows only the one memo.
    ASSERT_EQ(receive(deviceFile(4, "{\\rtf1 theirs\\par}"), REPL_PACKET_KIND_TEXT, REPL_SETUP_NEW | REPL_SETUP_CONFLICT, conflict), S_OK);
    EXPECT_EQ(pathOf(conflict).extension(), ".CFT");
    EXPECT_EQ(enumerate().size(), 1u);
    // DelDesktop is a filter value, so it only takes effect after openFolder reads the filters
    // again.
    ASSERT_TRUE(registry().setDword(reg::Hive::CurrentUser, kFiltersKey, "DelDesktop", 0));
    openFolder();
    ReplSetup setup;
    setup.item = conflict;
    EXPECT_EQ(handler->DeleteObj(&setup), S_OK);
    EXPECT_FALSE(fs::exists(pathOf(conflict)));
    store->FreeObject(conflict);

    // DelDesktop off: a memo deleted on the handheld stays, no longer synchronised.
    setup.item = item;
    EXPECT_EQ(handler->DeleteObj(&setup), S_OK);
    ASSERT_TRUE(fs::exists(path));
    // The memo file stays but its flags drop from 0x101 to 0x1, which removes it from enumeration.
    EXPECT_EQ(sync::readDesktopMemo(path, BodyKind::Text)->header.flags, 0x1u);
    EXPECT_EQ(enumerate().size(), 0u);
    // DelDesktop on: deleted.
    ASSERT_TRUE(registry().setDword(reg::Hive::CurrentUser, kFiltersKey, "DelDesktop", 1));
    openFolder();
    EXPECT_EQ(handler->DeleteObj(&setup), S_OK);
    EXPECT_FALSE(fs::exists(path));
    // Deleting a file that is already missing still succeeds.
    EXPECT_EQ(handler->DeleteObj(&setup), S_OK); // already gone
    store->FreeObject(item);
}

TEST_F(StoreTest, ConflictsKeepBothVersions) {
    openFolder();
    const memo::Memo mine = test::desktopMemo(BodyKind::Text, 0x101, test::rtfBody("mine"));
    ASSERT_TRUE(test::writeDesktopMemoFile(memoFolder / "DRP1.DRD", mine));
    ASSERT_TRUE(test::ageFile(memoFolder / "DRP1.DRD", 50));
    HREPLITEM local = itemFor("DRP1.DRD");
    HREPLITEM remote = nullptr;
    ASSERT_EQ(receive(deviceFile(9, test::rtfBody("theirs")), REPL_PACKET_KIND_TEXT, REPL_SETUP_NEW | REPL_SETUP_CONFLICT, remote), S_OK);
    std::string theirs;
    ASSERT_TRUE(readWholeFile(pathOf(remote), theirs));

    ReplConflictInfo info;
    // A size one byte short of the structure is refused before anything else is looked at.
    info.size = sizeof info - 1;
    EXPECT_EQ(store->GetConflictInfo(&info), E_INVALIDARG);
    info.size = sizeof info;
    info.folder = folder;
    info.localItem = local;
    // Without a remote item the conflict is ignored and nothing is copied.
    EXPECT_EQ(store->GetConflictInfo(&info), REPL_E_IGNORE_CONFLICT); // no remote item
    info.remoteItem = remote;
    // Each round the store keeps the handheld's version as a separate memo beside DRP1.DRD, leaves
    // the local body as it was, and marks the local item changed. The second round must still find
    // exactly two memos.
    for (int round = 0; round < 2; ++round) { // a repeated conflict makes no second copy
        EXPECT_EQ(store->GetConflictInfo(&info), REPL_E_IGNORE_CONFLICT);
        EXPECT_STREQ(info.localDescription, "rur 항목");
        EXPECT_EQ(fs::path(info.localName), memoFolder / "DRP1.DRD");
        EXPECT_EQ(store->IsItemChanged(folder, local, nullptr), 1); // stamped to go across again
        std::vector<std::string> names = enumerate();
        ASSERT_EQ(names.size(), 2u);
        std::string copy;
        // The kept copy's name is not fixed, so the test takes whichever name is not DRP1.DRD.
        const std::string other = names[0] == "DRP1.DRD" ? names[1] : names[0];
        ASSERT_TRUE(readWholeFile(memoFolder / other, copy));
        EXPECT_EQ(copy, theirs);
        EXPECT_EQ(sync::readDesktopMemo(memoFolder / "DRP1.DRD", BodyKind::Text)->body, mine.body);
    }
    // Identical versions are no conflict at all.
    HREPLITEM same = nullptr;
    std::string mineFile;
    ASSERT_TRUE(readWholeFile(memoFolder / "DRP1.DRD", mineFile));
    // The remote ".CFT" here has exactly the local bytes, so no copy is made and the count stays
    // at 2.
    ASSERT_TRUE(writeFileAtomically(memoFolder / "DRP1.DRD.CFT", mineFile));
    same = itemFor("DRP1.DRD.CFT");
    info.remoteItem = same;
    EXPECT_EQ(store->GetConflictInfo(&info), REPL_E_IGNORE_CONFLICT);
    EXPECT_EQ(enumerate().size(), 2u);
    for (HREPLITEM i : {local, remote, same}) store->FreeObject(i);
}

TEST_F(StoreTest, StatusNoticesDialogAndUiData) {
    openFolder();
    // Of statuses 1 to 5, only 2 and 3 reach the notice callback. Meanwhile the store holds a
    // second reference on notify until REPL_STATUS_RELEASE gives it back.
    for (uint32_t status : {1u, 2u, 3u, 4u, 5u}) EXPECT_EQ(store->ReportStatus(folder, nullptr, status, 0), S_OK);
    EXPECT_EQ(notices, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(notify.refs, 2u);
    store->ReportStatus(folder, nullptr, REPL_STATUS_RELEASE, 0);
    EXPECT_EQ(notify.refs, 1u);

    NoReplItems items;
    int parent = 0;
    // A null parent or null item list gives E_INVALIDARG, and dialog 1 gives E_NOTIMPL. For dialog
    // 0 the result follows dialogAnswer: 1 succeeds and 0 cancels.
    EXPECT_EQ(store->ActivateDialog(0, nullptr, folder, &items), E_INVALIDARG);
    EXPECT_EQ(store->ActivateDialog(0, &parent, folder, nullptr), E_INVALIDARG);
    EXPECT_EQ(store->ActivateDialog(1, &parent, folder, &items), E_NOTIMPL);
    EXPECT_EQ(store->ActivateDialog(0, &parent, folder, &items), S_OK);
    dialogAnswer = 0;
    EXPECT_EQ(store->ActivateDialog(0, &parent, folder, &items), REPL_E_DIALOG_CANCELLED);

    ReplObjectUiData ui;
    // The item names are built from the folder name, and the icon from the module path and a
    // resource number.
    EXPECT_EQ(store->GetObjTypeUIData(folder, &ui), S_OK);
    EXPECT_STREQ(ui.itemName, "deskmemo Item");
    EXPECT_STREQ(ui.pluralName, "deskmemo Items");
    EXPECT_STREQ(ui.largeIcon, "/opt/syncprov.so, -101");
    EXPECT_EQ(store->RemoveDuplicates("x", 0), S_OK);
}
