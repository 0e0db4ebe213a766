// SPDX-License-Identifier: MIT
#include "device/memoutil/autotests/memofixture.h"
#include "device/memoutil/autotests/vmcfixtures.h"
#include "testsupport/filesizelimit.h"

#include <cstdlib>

using namespace dm::memoutil;
using namespace dm::memoutil::test;

namespace {

// Helpers that build, write and read back memos on the fixture's fresh device.
class MemoFile : public DeviceFixture {
protected:
    // Sets a view state that differs from a new header's zeros (selection 3..9, scroll 40, zoom
    // 75), so tests can tell whether it went through the status file.
    HeaderPtr newMemo(std::u16string_view name) {
        HeaderPtr h(VMF_NewHeader(memoPath(name).c_str()));
        tagVMCE_HEADER sample = sampleHeader();
        h->attr = sample.attr;
        h->ext = sample.ext;
        h->selStart = 3;
        h->selEnd = 9;
        h->scrollPos = 40;
        h->zoom = 75;
        return h;
    }
    // Returns VMF_WriteFile's result, which is 1 on success in these tests.
    static uint32_t write(tagVMCE_HEADER* h, const std::string& body) {
        return uint32_t(VMF_WriteFile(h, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size())));
    }
    // The length is preset to 12345, so a null return that also clears the length reads "<null>"
    // and one that leaves it set reads differently. The body must also have a zero byte just past
    // its end.
    static std::string body(const tagVMCE_HEADER* h) {
        uint32_t length = 12345;
        uint8_t* b = VMF_ReadBody(h, length);
        if (!b) return length == 0 ? "<null>" : "<null with a length>";
        std::string out(reinterpret_cast<char*>(b), length);
        EXPECT_EQ(b[length], 0) << "zero past the end";
        VMF_FreeBody(b);
        return out;
    }
};

using dm::test::FileSizeLimit;

} // namespace

TEST_F(MemoFile, NewHeaderIsZeroAndOwnsACopyOfThePath) {
    std::u16string path = memoPath(u"VMT1.VMC");
    HeaderPtr h(VMF_NewHeader(path.c_str()));
    ASSERT_TRUE(h);
    // Changing the caller's string after the call must not change h->path, which shows the header
    // holds its own copy.
    path[0] = u'X';
    EXPECT_EQ(std::u16string(h->path), memoPath(u"VMT1.VMC"));
    EXPECT_EQ(h->attr.kind | h->attr.colour | h->ext.extSize | h->dirty | uint32_t(h->zoom), 0u);
    EXPECT_EQ(h->lastWrite, 0u);
    EXPECT_EQ(h->extra, nullptr);
    EXPECT_FALSE(dm::device::lastWriteTime(host(memoPath(u"VMT1.VMC")))); // nothing on disk

    HeaderPtr pathless(VMF_NewHeader(nullptr));
    ASSERT_TRUE(pathless);
    EXPECT_EQ(pathless->path, nullptr);
    // The extra buffer is left on the header so that HeaderPtr's VMF_FreeHeader must release it.
    pathless->extra = std::malloc(32); // released by VMF_FreeHeader (the leak checker watches)
}

TEST_F(MemoFile, WrittenMemoReadsBackFieldForField) {
    HeaderPtr h = newMemo(u"VMD1A2B.VMC");
    std::string drawing("\x1F\x8B\x08\0 ink \0 bytes", 17);
    ASSERT_EQ(write(h.get(), drawing), 1u);
    // After a write, the header's lastWrite is the memo file's own last-write time.
    EXPECT_EQ(h->lastWrite, dm::device::lastWriteTime(host(h->path)));

    // A write also creates the 4-byte marker and a 20-byte status file matching encodeStatus of
    // the header.
    EXPECT_EQ(contentOf(syncInfoPath(u"VMD1A2B.SYN")), std::string("\x81\0\0\0", 4));
    std::string status = contentOf(syncInfoPath(u"VMD1A2B.VMS"));
    EXPECT_EQ(status.size(), 20u);
    EXPECT_EQ(status, encodeStatus(*h));

    HeaderPtr back(VMF_ReadHeader(h->path));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::u16string(back->path), std::u16string(h->path));
    expectSameAttributes(*back, *h); // block 2 included
    EXPECT_EQ(back->selStart, 3);
    EXPECT_EQ(back->selEnd, 9);
    EXPECT_EQ(back->scrollPos, 40);
    EXPECT_EQ(back->zoom, 75);
    // A header read back from disk is never dirty.
    EXPECT_EQ(back->dirty, 0u);
    EXPECT_EQ(back->lastWrite, h->lastWrite);
    EXPECT_EQ(body(back.get()), drawing);
}

TEST_F(MemoFile, EmptyOrMissingBodyIsWrittenAsZeroLength) {
    HeaderPtr h = newMemo(u"VMT2.VMC");
    ASSERT_EQ(write(h.get(), ""), 1u);
    EXPECT_EQ(body(h.get()), "");
    // A null body with a length still writes a consistent file.
    ASSERT_EQ(VMF_WriteFile(h.get(), nullptr, 100), 1);
    // With a null body, the 100 claimed bytes are not written: the file is 129 bytes and its body
    // reads back empty.
    EXPECT_EQ(contentOf(h->path).size(), 129u);
    EXPECT_EQ(body(h.get()), "");
}

TEST_F(MemoFile, CompanionsKeepTheirContractOnRewrite) {
    HeaderPtr h = newMemo(u"VMT3.VMC");
    // A marker with more bytes is rewritten at its start and never truncated; a foreign status
    // file of another length becomes exactly 20 bytes.
    put(syncInfoPath(u"VMT3.SYN"), "abcdefgh");
    put(syncInfoPath(u"VMT3.VMS"), std::string(64, 'z'));
    ASSERT_EQ(write(h.get(), "text"), 1u);
    // Only the first 4 bytes of an 8-byte marker change; "efgh" stays, because the marker is
    // rewritten in place.
    EXPECT_EQ(contentOf(syncInfoPath(u"VMT3.SYN")), std::string("\x81\0\0\0efgh", 8));
    EXPECT_EQ(contentOf(syncInfoPath(u"VMT3.VMS")).size(), 20u);
}

TEST_F(MemoFile, FailedWriteLeavesThePreviousMemoWhole) {
    HeaderPtr h = newMemo(u"VMT4.VMC");
    ASSERT_EQ(write(h.get(), std::string(1000, 'a')), 1u);
    std::string before = contentOf(h->path);
    std::string markerBefore = contentOf(syncInfoPath(u"VMT4.SYN"));
    uint64_t lastWrite = h->lastWrite;

    h->attr.colour = 5;
    h->zoom = 150;
    {
        // Under a 4096-byte file size limit, the 8000-byte body cannot be written and
        // VMF_WriteFile returns 0.
        FileSizeLimit full(4096);
        EXPECT_EQ(write(h.get(), std::string(8000, 'b')), 0u);
    }
    EXPECT_EQ(contentOf(h->path), before);
    EXPECT_EQ(contentOf(syncInfoPath(u"VMT4.SYN")), markerBefore);
    // The status file is not rewritten either: its zoom at offset 16 still holds the old 75, not
    // 150.
    EXPECT_EQ(contentOf(syncInfoPath(u"VMT4.VMS")).substr(16), std::string("\x4B\0\0\0", 4)); // zoom still 75
    EXPECT_EQ(h->lastWrite, lastWrite);
    // No half-written file is left beside it.
    size_t entries = 0;
    // Only the memo itself is left in its folder, so no temporary file remains from the failed
    // write.
    for (auto& e : std::filesystem::directory_iterator(host(h->path).parent_path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);

    HeaderPtr back(VMF_ReadHeader(h->path));
    ASSERT_TRUE(back);
    EXPECT_EQ(body(back.get()), std::string(1000, 'a'));
}

TEST_F(MemoFile, ReadingLoadsTheViewStateWhenThereIsOne) {
    put(memoPath(u"VMT5.VMC"), encodeVmc(sampleHeader(), "x"));
    HeaderPtr plain(VMF_ReadHeader(memoPath(u"VMT5.VMC").c_str()));
    ASSERT_TRUE(plain);
    // Without a status file, the view state stays zero.
    EXPECT_EQ(plain->zoom, 0); // no status file: left as new
    EXPECT_EQ(plain->selStart, 0);

    // A 10-byte status file supplies the selection from offsets 4 and 8. It ends before offset 16,
    // so zoom stays 0.
    put(syncInfoPath(u"VMT5.VMS"), std::string("\0\0\0\0\x07\0\0\0\x08\0", 10));
    HeaderPtr viewed(VMF_ReadHeader(memoPath(u"VMT5.VMC").c_str()));
    ASSERT_TRUE(viewed);
    EXPECT_EQ(viewed->selStart, 7);
    EXPECT_EQ(viewed->selEnd, 8);
    EXPECT_EQ(viewed->zoom, 0);

    tagVMCE_HEADER untouched{};
    untouched.path = nullptr;
    untouched.zoom = 100;
    untouched.dirty = 1;
    // With a null path or a missing memo, Sync_LoadStatusExPDA returns 0 and leaves the header as
    // it was.
    EXPECT_EQ(Sync_LoadStatusExPDA(&untouched), 0);
    std::u16string missing = memoPath(u"VMT404.VMC");
    untouched.path = missing.data();
    EXPECT_EQ(Sync_LoadStatusExPDA(&untouched), 0);
    EXPECT_EQ(untouched.zoom, 100);
    EXPECT_EQ(untouched.dirty, 1u);
}

TEST_F(MemoFile, DamagedFilesReadAsNoMemo) {
    tagVMCE_HEADER sample = sampleHeader();
    std::string sig(kSignature);
    const struct {
        const char16_t* name;
        std::string bytes;
    } cases[] = {
        {u"VMTA.VMC", "VMCE11\x1A"},
        {u"VMTB.VMC", sig + record(kTagAttributes, attributesBlock(sample)) + endTag()},
        {u"VMTC.VMC", sig + tag(kTagAttributes, 0xFFFFFFF0) + attributesBlock(sample)},
        {u"VMTD.VMC", encodeVmc(sample, "body").substr(0, 127)},
    };
    for (const auto& c : cases) {
        put(memoPath(c.name), c.bytes);
        // A valid status file (same base name, ".VMS") is put beside each one, so the failure can
        // only come from the memo file itself.
        put(syncInfoPath(std::u16string(c.name).substr(0, 4) + u".VMS"), std::string(20, '\x01'));
        EXPECT_EQ(VMF_ReadHeader(memoPath(c.name).c_str()), nullptr);
        HeaderPtr h(VMF_NewHeader(memoPath(c.name).c_str()));
        EXPECT_EQ(body(h.get()), "<null>");
    }
    EXPECT_EQ(VMF_ReadHeader(memoPath(u"VMT404.VMC").c_str()), nullptr);
    EXPECT_EQ(VMF_ReadHeader(nullptr), nullptr);
    // A header without a body record reads; its body does not.
    put(memoPath(u"VMTE.VMC"), sig + record(kTagExtension, extensionBlock(sample)) +
                                   record(kTagAttributes, attributesBlock(sample)) + endTag());
    HeaderPtr bodiless(VMF_ReadHeader(memoPath(u"VMTE.VMC").c_str()));
    ASSERT_TRUE(bodiless);
    EXPECT_EQ(body(bodiless.get()), "<null>");
}

TEST_F(MemoFile, UpdateHeaderKeepsTheBody) {
    HeaderPtr h = newMemo(u"VMT6.VMC");
    ASSERT_EQ(write(h.get(), "the body"), 1u);
    // The marker is deleted first, to show that VMF_UpdateHeader recreates it.
    std::filesystem::remove(host(syncInfoPath(u"VMT6.SYN")));

    h->attr.colour = 11;
    h->ext.alarmLead = 9;
    EXPECT_EQ(VMF_UpdateHeader(h.get()), 1);
    HeaderPtr back(VMF_ReadHeader(h->path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->attr.colour, 11u);
    EXPECT_EQ(back->ext.alarmLead, 9u);
    EXPECT_EQ(body(back.get()), "the body");
    EXPECT_EQ(contentOf(syncInfoPath(u"VMT6.SYN")), std::string("\x81\0\0\0", 4));
    // The header's lastWrite follows the rewritten file.
    EXPECT_EQ(h->lastWrite, back->lastWrite);

    // Without a memo file there is nothing to update, and no companions appear.
    HeaderPtr ghost = newMemo(u"VMT7.VMC");
    EXPECT_EQ(VMF_UpdateHeader(ghost.get()), 0);
    EXPECT_FALSE(CfxCeFileExist(syncInfoPath(u"VMT7.SYN").c_str()));
    EXPECT_FALSE(CfxCeFileExist(syncInfoPath(u"VMT7.VMS").c_str()));
}

TEST_F(MemoFile, DeleteRemovesTheMemoAndBothCompanions) {
    HeaderPtr h = newMemo(u"VMT8.VMC");
    ASSERT_EQ(write(h.get(), "bye"), 1u);
    for (auto name : {u"VMT8.SYN", u"VMT8.VMS"}) ASSERT_TRUE(CfxCeFileExist(syncInfoPath(name).c_str()));
    EXPECT_EQ(VMF_DeleteFile(h.get()), 1);
    EXPECT_FALSE(CfxCeFileExist(h->path));
    for (auto name : {u"VMT8.SYN", u"VMT8.VMS"}) EXPECT_FALSE(CfxCeFileExist(syncInfoPath(name).c_str()));
    // Deleting removes the files only; the caller still owns the header and must free it.
    EXPECT_EQ(std::u16string(h->path), memoPath(u"VMT8.VMC")); // the header stays
}

TEST_F(MemoFile, MemoFileNamesIgnoreCase) {
    HeaderPtr h = newMemo(u"VMT9.VMC");
    ASSERT_EQ(write(h.get(), "one"), 1u);
    std::u16string lower = memoPath(u"vmt9.vmc");
    HeaderPtr other(VMF_NewHeader(lower.c_str()));
    other->attr = h->attr;
    ASSERT_EQ(write(other.get(), "two"), 1u);
    // The lowercase path writes to the first memo's file, so reading through the first header
    // gives the second body.
    EXPECT_EQ(body(h.get()), "two"); // the same file, not a second one beside it
}
