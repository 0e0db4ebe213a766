// SPDX-License-Identifier: MIT
#include "filters/host/filterhost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "filters/bright/brightcontrast.h"
#include "platform/sharedlibrary.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Lets unique_ptr free images through the library's own VLDestroyDIB.
struct DibDeleter {
    void operator()(VLDib* d) const { VLDestroyDIB(d); }
};
using Dib = std::unique_ptr<VLDib, DibDeleter>;

// A 4x3 image with every stored byte set to `value`; at 24 bits the pitch is (4 * 24 + 31) / 32 *
// 4 = 12, so 36 bytes are filled.
Dib grey(int bitCount, uint8_t value = 100) {
    Dib d(VLCreateDIB(4, 3, bitCount));
    std::fill_n(VLGetBits(d.get()), VLGetPitch(d.get()) * 3, value);
    return d;
}

// A folder of plug-ins: each file is a copy (so each loads as a module of its own).
struct Folder {
    dm::test::TempDir dir;
    // Each copy gets its own file name, so the loader treats it as a separate module with its own
    // static state.
    Folder& add(const char* built, const std::string& name) {
        fs::copy_file(built, dir / name);
        return *this;
    }
    std::string path() const { return dir.path().string(); }
};

// The test's own reference to a plug-in file, for its probes.
struct Probe {
    dm::SharedLibrary library;
    // Opens the file separately from the host, so the module stays loaded and its counters can be
    // read after the host lets go.
    explicit Probe(const fs::path& file) { EXPECT_TRUE(library.open(file.string())) << library.error(); }
    int operator()(const char* probe) const { return library.function<int (*)()>(probe)(); }
};

// Checks that an invalid index gives null, kNoFilterID, 0 or no effect from every call, and that
// the image is untouched.
void expectNeutral(const CVelImageFilter& host, int index) {
    Dib image = grey(24);
    EXPECT_EQ(host.GetFilterName(index), nullptr);
    EXPECT_EQ(host.GetFilterID(index), kNoFilterID);
    EXPECT_EQ(host.HasConfigDialog(index), 0);
    EXPECT_EQ(host.ShowConfigDialog(index, nullptr, image.get()), nullptr);
    EXPECT_EQ(host.ApplyFilter(index, image.get(), nullptr, nullptr), 0);
    host.ReleaseFilterParam(index, nullptr);
    EXPECT_EQ(VLGetBits(image.get())[0], 100);
}

TEST(FilterHost, FoldersWithoutPluginsListNothing) {
    Folder folder;
    std::ofstream(folder.dir / "notes.txt") << "text";
    fs::create_directory(folder.dir / "sub.flt"); // a folder named like a plug-in
    // An existing folder without plug-ins, a folder that does not exist and an empty string all
    // list nothing.
    for (const std::string& path : {folder.path(), (folder.dir / "absent").string(), std::string()}) {
        CVelImageFilter host(path.c_str());
        EXPECT_EQ(host.GetFilterCount(), 0) << path;
        EXPECT_EQ(host.FilterIDToIndex(17), -1);
        for (int index : {0, -1, 1})
            expectNeutral(host, index);
    }
    // A null folder is accepted as well.
    EXPECT_EQ(CVelImageFilter(nullptr).GetFilterCount(), 0);
}

TEST(FilterHost, PluginsLackingAnExportOrOfAnotherVersionAreSkippedUncalled) {
    Folder folder;
    // Of these five files only one good plug-in is listed: the garbage file does not open, the
    // no-release build fails binding, and the old build fails the version check.
    folder.add(TESTFILTER_NORELEASE, "a_norelease.flt")
        .add(TESTFILTER_OLDVERSION, "b_old.flt")
        .add(TESTFILTER_GOOD, "c_good.FLT")
        .add(TESTFILTER_GOOD, "d_good.flt.bak");
    std::ofstream(folder.dir / "e_garbage.flt") << "not a library";
    // Held open here so that their call counts outlive the host's attempt.
    Probe noRelease(folder.dir / "a_norelease.flt");
    Probe old(folder.dir / "b_old.flt");

    CVelImageFilter host(folder.path().c_str());
    ASSERT_EQ(host.GetFilterCount(), 1);
    EXPECT_STREQ(host.GetFilterName(0), "Good");
    EXPECT_EQ(host.GetFilterID(0), 500u);
    // Binding fails before GetFilterVersion is reached, so that plug-in sees no call at all.
    EXPECT_EQ(noRelease("TestPluginVersionCalls") + noRelease("TestPluginCalls"), 0)
        << "lacking an export: never called";
    EXPECT_EQ(old("TestPluginVersionCalls"), 1);
    EXPECT_EQ(old("TestPluginCalls"), 0) << "wrong version: nothing called after the version";
    // An export of a library the plug-in depends on is not the plug-in's own.
    EXPECT_NE(dlsym(old.library.handle(), "VLCreateDIB"), nullptr);
    // SharedLibrary::symbol finds only the module's own exports, while dlsym also searches its
    // dependencies.
    EXPECT_EQ(old.library.symbol("VLCreateDIB"), nullptr);
}

TEST(FilterHost, IdentifiersTakenOrMissingAreHandedOutFrom4096) {
    Folder folder;
    // Both copies of the good plug-in report 500, so the second is handed a new identifier; the
    // third reports none; the fourth reports 4096 itself.
    folder.add(TESTFILTER_GOOD, "1.flt")
        .add(TESTFILTER_GOOD, "2.flt")
        .add(TESTFILTER_NOID, "3.flt")
        .add(TESTFILTER_ID4096, "4.flt");
    CVelImageFilter host(folder.path().c_str());
    ASSERT_EQ(host.GetFilterCount(), 4);
    EXPECT_EQ(host.GetFilterID(0), 500u) << "its own identifier kept";
    const uint32_t second = host.GetFilterID(1), third = host.GetFilterID(2), fourth = host.GetFilterID(3);
    // The counter starts at 0x1000 but may already be higher if earlier tests loaded plug-ins.
    EXPECT_GE(second, 0x1000u);
    EXPECT_GT(third, second);
    // The fourth may keep 4096 or get a new one if a handed-out identifier already took it; either
    // way it is unique.
    EXPECT_NE(fourth, kNoFilterID);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.FilterIDToIndex(host.GetFilterID(i)), i) << "identifiers are unique";
    // 499 belongs to no listed plug-in.
    EXPECT_EQ(host.FilterIDToIndex(499), -1);

    // The counter is process-wide: another host hands out later identifiers.
    Folder again;
    again.add(TESTFILTER_NOID, "x.flt");
    CVelImageFilter later(again.path().c_str());
    // The counter is not reset per host, so this identifier comes after those handed out above.
    EXPECT_GT(later.GetFilterID(0), third);
}

TEST(FilterHost, OperationsReachThePluginAndTheSamplePictureStandsInForNone) {
    Folder folder;
    folder.add(TESTFILTER_GOOD, "good.flt");
    Probe probe(folder.dir / "good.flt");
    CVelImageFilter host(folder.path().c_str());
    ASSERT_EQ(host.GetFilterCount(), 1);

    // Only the bit count decides this, whichever plug-ins are loaded.
    EXPECT_TRUE(host.CanApplyFilter(grey(24).get()));
    EXPECT_FALSE(host.CanApplyFilter(grey(8).get()));
    EXPECT_FALSE(host.CanApplyFilter(grey(32).get()));
    EXPECT_FALSE(host.CanApplyFilter(nullptr));
    EXPECT_EQ(host.HasConfigDialog(0), 0);

    // With no image the host passes its sample picture, and the test plug-in returns a block
    // holding that picture's width.
    void* param = host.ShowConfigDialog(0, nullptr, nullptr);
    EXPECT_EQ(probe("TestPluginDialogImageWidth"), 120) << "the host's 120x90 sample picture";
    ASSERT_NE(param, nullptr);
    Dib image = grey(24);
    EXPECT_TRUE(host.ApplyFilter(0, image.get(), param, nullptr));
    // The plug-in inverts 100 to 155 and adds the block's 120 to the first byte: 275 wraps to 19
    // in a byte.
    EXPECT_EQ(VLGetBits(image.get())[0], uint8_t(155 + 120));
    EXPECT_EQ(VLGetBits(image.get())[1], 155);
    // Releasing goes to the plug-in's own ReleaseParam, which frees its block.
    host.ReleaseFilterParam(0, param);
    EXPECT_EQ(probe("TestPluginReleased"), 1);
}

TEST(FilterHost, CopiesShareThePluginsUntilTheLastGoes) {
    Folder folder;
    folder.add(TESTFILTER_GOOD, "good.flt");
    const std::string file = (folder.dir / "good.flt").string();
    auto original = std::make_unique<CVelImageFilter>(folder.path().c_str());
    // The copy, the assigned host and both choosers share one plug-in list with the original.
    CVelImageFilter copy(*original);
    CVelImageFilter assigned;
    assigned = copy;
    CVelImageFilterChooser chooser(assigned);
    CVelImageFilterChooser chooserCopy(chooser);
    // Dropping the original leaves the plug-ins loaded, because the other holders still share the
    // list.
    original.reset();
    EXPECT_STREQ(copy.GetFilterName(0), "Good");
    EXPECT_STREQ(assigned.GetFilterName(0), "Good");
    // RTLD_NOLOAD returns a handle only if the file is still loaded; the dlclose balances the
    // reference it added.
    void* stillLoaded = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(stillLoaded, nullptr);
    if (stillLoaded) dlclose(stillLoaded);
}

TEST(FilterHost, PlainExportsWorkOnOneProcessWideInstance) {
    Dib image = grey(24);
    // Before the first VLInitializeFilter there is no instance.
    EXPECT_EQ(VLGetFitlerCount(), 0);
    EXPECT_EQ(VLGetFitlerName(0), nullptr);
    EXPECT_EQ(VLGetFilterID(0), kNoFilterID);
    EXPECT_EQ(VLFilterIDToIndex(17), -1);
    EXPECT_FALSE(VLCanApplyFilter(image.get()));
    EXPECT_FALSE(VLHasConfigDialog(0));
    EXPECT_EQ(VLShowConfigDialog(0, nullptr, image.get()), nullptr);
    EXPECT_FALSE(VLApplyFilter(0, image.get(), nullptr, nullptr));
    VLReleaseFilterParam(0, nullptr);

    Folder folder;
    folder.add(BRIGHTFILTER, "brightfilter.flt").add(BRIGHTFILTER, "copy.flt");
    const std::string first = (folder.dir / "brightfilter.flt").string();
    // The two copies load as separate modules, so the count is 2.
    ASSERT_EQ(VLInitializeFilter(folder.path().c_str()), 2);
    EXPECT_STREQ(VLGetFitlerName(0), "BrCo");
    EXPECT_STREQ(VLGetFitlerName(1), "BrCo");
    EXPECT_EQ(VLGetFilterID(0), 17u);
    // Both copies report 17, so the second gets a handed-out identifier.
    EXPECT_GE(VLGetFilterID(1), 0x1000u);
    EXPECT_EQ(VLFilterIDToIndex(VLGetFilterID(1)), 1);
    EXPECT_TRUE(VLCanApplyFilter(image.get()));
    EXPECT_TRUE(VLHasConfigDialog(0));

    dm::bright::Params params{20, 50};
    // Index 1 runs with explicit parameters and brings the flat 100 to 120.
    EXPECT_TRUE(VLApplyFilter(1, image.get(), &params, nullptr));
    EXPECT_EQ(VLGetBits(image.get())[5], 120);
    EXPECT_TRUE(VLApplyFilter(0, image.get(), nullptr, nullptr)) << "defaults 10/10 on a flat 120";
    EXPECT_EQ(VLGetBits(image.get())[5], 130);
    Dib wide = grey(32);
    // The filter refuses a 32-bit image and leaves its bytes as they were.
    EXPECT_FALSE(VLApplyFilter(0, wide.get(), &params, nullptr));
    EXPECT_EQ(VLGetBits(wide.get())[0], 100);
    VLReleaseFilterParam(0, nullptr);
    // Without a window system the dialog cannot show: no block, no crash.
    EXPECT_EQ(VLShowConfigDialog(0, nullptr, nullptr), nullptr);

    // A new instance replaces the old one and unloads its plug-ins.
    Folder empty;
    // A new instance from an empty folder replaces the old one and frees it.
    EXPECT_EQ(VLInitializeFilter(empty.path().c_str()), 0);
    // A null result shows the old instance's plug-in file has been unloaded.
    void* stillLoaded = dlopen(first.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(stillLoaded, nullptr) << "unloaded";
    if (stillLoaded) dlclose(stillLoaded);
    EXPECT_EQ(VLGetFitlerName(0), nullptr);
}

} // namespace
