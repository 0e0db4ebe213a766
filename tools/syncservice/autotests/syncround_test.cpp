// SPDX-License-Identifier: MIT
// deskmemo-sync --once between a desktop folder and a handheld made by the test: memos go
// across, change on the other side, come back, deletions travel both ways, and a conflict keeps
// both versions.
#include "sync/desktop/gzipmember.h"
#include "tools/syncservice/autotests/syncfixture.h"

#include <fstream>

using namespace dm;
namespace fs = std::filesystem;

namespace {

// Wraps the text in a minimal RTF document. Later steps compare whole bodies against rtf(...), so
// every memo written and expected must go through this same wrapper.
std::string rtf(const std::string& text) { return "{\\rtf1\\ansi\\ansicpg949 " + text + "\\par}"; }

bool contains(const std::map<std::string, std::string>& bodies, const std::string& text) {
    for (const auto& [name, body] : bodies)
        if (body.find(text) != std::string::npos) return true;
    return false;
}

std::string nameHolding(const std::map<std::string, std::string>& bodies, const std::string& text) {
    for (const auto& [name, body] : bodies)
        if (body.find(text) != std::string::npos) return name;
    return {};
}

using RoundTest = test::SyncFixture;

} // namespace

// The steps share one desktop folder and one handheld and depend on the state each step leaves
// behind. The expected counts therefore only hold when the steps run in this order.
TEST_F(RoundTest, AFullRound) {
    writeDesktop("DRP1.DRD", rtf("alpha"));
    writeDesktop("DRP2.DRD", rtf("beta"));
    // This memo has a DRD prefix and a body that is not RTF. It is expected to arrive on the
    // handheld gzipped under a VMD name.
    writeDesktop("DRD3.DRD", "ink strokes of gamma");
    // With this flag value the memo is expected to stay off the handheld. That is why the first
    // summary reports 3 sent out of 4 desktop memos.
    writeDesktop("DRP4.DRD", rtf("stays home"), 0x001);

    test::ProgramRun r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sent 3, received 0, deleted 0, conflicts 0, skipped 0\n");
    auto device = deviceBodies();
    ASSERT_EQ(device.size(), 3u);
    EXPECT_TRUE(contains(device, "alpha"));
    EXPECT_TRUE(contains(device, "beta"));
    EXPECT_FALSE(contains(device, "stays home"));
    // The drawing is found by the gzip magic bytes 1F 8B in its handheld body.
    const std::string drawing = nameHolding(device, "\x1F\x8B");
    ASSERT_FALSE(drawing.empty());
    EXPECT_TRUE(drawing.starts_with("VMD"));
    std::string ink;
    ASSERT_EQ(sync::gunzipMembers(device[drawing], ink), sync::GunzipStatus::Ok);
    EXPECT_EQ(ink, "ink strokes of gamma");

    // Nothing changed: nothing moves.
    r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sent 0, received 0, deleted 0, conflicts 0, skipped 0\n");

    // Changed on the handheld: comes back changed, the desktop-only fields kept.
    const std::string alphaOnDevice = nameHolding(device, "alpha");
    writeDevice(u16(alphaOnDevice), rtf("alpha edited on the handheld"), 45200.5);
    // Made on the handheld: arrives as a new desktop memo.
    writeDevice(u"VMT77.VMC", rtf("written on the handheld"), 45201.5);
    r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    // Received 2 means the edited alpha plus the memo made on the handheld.
    EXPECT_EQ(r.out, "sent 0, received 2, deleted 0, conflicts 0, skipped 0\n");
    auto desktop = desktopBodies();
    EXPECT_EQ(desktop["DRP1.DRD"], rtf("alpha edited on the handheld"));
    std::optional<memo::Memo> alpha = sync::readDesktopMemo(memoFolder / "DRP1.DRD", memo::BodyKind::Text);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->header.left, 33);
    EXPECT_EQ(alpha->header.modified, 45200.5);
    // The count of 5 is the four original desktop memos plus the one made on the handheld.
    EXPECT_EQ(desktop.size(), 5u);
    EXPECT_TRUE(contains(desktop, "written on the handheld"));

    // Changed on the desktop again: goes to the same handheld memo.
    writeDesktop("DRP2.DRD", rtf("beta edited on the desktop"), 0x101, 45300.25);
    r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sent 1, received 0, deleted 0, conflicts 0, skipped 0\n");
    device = deviceBodies();
    // The count of 4 is the three memos sent in the first round plus VMT77.
    EXPECT_EQ(device.size(), 4u);
    EXPECT_TRUE(contains(device, "beta edited on the desktop"));

    // Deleted on the desktop and on the handheld: gone on the other side too.
    fs::remove(memoFolder / "DRP2.DRD");
    const std::u16string gammaPath = devicePathOf(drawing);
    // The handheld memo is deleted through its header, which is read, used for the deletion and
    // only then freed.
    tagVMCE_HEADER* gamma = VMF_ReadHeader(gammaPath.c_str());
    ASSERT_TRUE(gamma);
    VMF_DeleteFile(gamma);
    VMF_FreeHeader(gamma);
    r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    // Deleted 2 means one deletion travelled in each direction: beta to the handheld and gamma to
    // the desktop.
    EXPECT_EQ(r.out, "sent 0, received 0, deleted 2, conflicts 0, skipped 0\n");
    EXPECT_FALSE(contains(deviceBodies(), "beta"));
    // Gamma was deleted on the handheld, so its desktop file DRD3.DRD must be gone.
    EXPECT_FALSE(fs::exists(memoFolder / "DRD3.DRD"));
    // The two left on the handheld are alpha and the memo made there.
    EXPECT_EQ(deviceBodies().size(), 2u);
    EXPECT_EQ(desktopBodies().size(), 3u); // alpha, the handheld's memo and the one that stays home

    // Changed on both sides: both versions survive on both sides.
    writeDesktop("DRP1.DRD", rtf("alpha, the desktop version"), 0x101, 45400.5);
    writeDevice(u16(alphaOnDevice), rtf("alpha, the handheld version"), 45401.5);
    r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    // Only one conflict is reported even though alpha changed on both sides. The desktop keeps its
    // own text in DRP1.DRD and gains a new file for the handheld's text.
    EXPECT_EQ(r.out, "sent 2, received 0, deleted 0, conflicts 1, skipped 0\n");
    desktop = desktopBodies();
    EXPECT_EQ(desktop["DRP1.DRD"], rtf("alpha, the desktop version"));
    EXPECT_TRUE(contains(desktop, "alpha, the handheld version"));
    device = deviceBodies();
    EXPECT_TRUE(contains(device, "alpha, the desktop version"));
    EXPECT_TRUE(contains(device, "alpha, the handheld version"));
    EXPECT_EQ(desktop.size(), 4u);
    EXPECT_EQ(device.size(), 3u);
    // Conflict handling must leave no .CFT or .~im files behind in the memo folder.
    for (const auto& entry : fs::directory_iterator(memoFolder))
        EXPECT_FALSE(entry.path().extension() == ".CFT" || entry.path().extension() == ".~im") << entry.path();

    // A final quiet round shows that the copies made for the conflict do not bounce back and
    // forth.
    r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sent 0, received 0, deleted 0, conflicts 0, skipped 0\n");
}

TEST_F(RoundTest, DeletedOnTheHandheldWithDelDesktopOffStaysOnTheDesktop) {
    // The DelDesktop value 0 is set in the user's registry before anything is synchronised.
    reg::Store(registry).setDword(reg::Hive::CurrentUser, "Software\\Vantrel\\deskmemo\\ActiveSync", "DelDesktop", 0);
    writeDesktop("DRP1.DRD", rtf("keep me"));
    ASSERT_EQ(syncOnce().status, 0);
    auto device = deviceBodies();
    ASSERT_EQ(device.size(), 1u);
    const std::u16string path = devicePathOf(device.begin()->first);
    tagVMCE_HEADER* h = VMF_ReadHeader(path.c_str());
    ASSERT_TRUE(h);
    VMF_DeleteFile(h);
    VMF_FreeHeader(h);
    test::ProgramRun r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    // The deletion still counts as 1 even though the desktop file stays.
    EXPECT_EQ(r.out, "sent 0, received 0, deleted 1, conflicts 0, skipped 0\n");
    std::optional<memo::Memo> m = sync::readDesktopMemo(memoFolder / "DRP1.DRD", memo::BodyKind::Text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->header.flags, 0x1u); // no longer sent
    EXPECT_EQ(syncOnce().out, "sent 0, received 0, deleted 0, conflicts 0, skipped 0\n");
    EXPECT_TRUE(deviceBodies().empty());
}

TEST_F(RoundTest, FailuresAreReportedAndNothingIsLost) {
    // A damaged memo is skipped each time; the others go.
    std::ofstream(memoFolder / "DRP9.DRD") << "damaged";
    writeDesktop("DRP1.DRD", rtf("fine"));
    test::ProgramRun r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sent 1, received 0, deleted 0, conflicts 0, skipped 1\n");

    // A memo folder that went away is an error, and the handheld keeps its memos.
    fs::rename(memoFolder, home / "elsewhere");
    r = syncOnce();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be listed"), std::string::npos) << r.err;
    EXPECT_EQ(deviceBodies().size(), 1u);

    // Not installed: a clear message.
    fs::rename(home / "elsewhere", memoFolder);
    ASSERT_EQ(run({"--unregister", "--syncprov", SYNCPROV_LIBRARY}).status, 0);
    r = syncOnce();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not registered"), std::string::npos) << r.err;
}

TEST_F(RoundTest, RegistrationAndAppPaths) {
    reg::Store store(registry);
    std::string path;
    // The App Paths key's default value (empty value name) must resolve to the sync program
    // itself.
    ASSERT_EQ(store.getString(reg::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE",
                              "", path),
              reg::Result::Ok);
    EXPECT_EQ(fs::canonical(path), fs::canonical(DESKMEMO_SYNC_EXE));
    std::string library;
    // This lookup reads the handheld's own registry, not the desktop store.
    ASSERT_EQ(device::registry().getString(reg::Hive::LocalMachine, "Windows CE Services\\Synchronization\\Objects\\deskmemo",
                                           "Store", library),
              reg::Result::Ok);
    EXPECT_EQ(library, DEVSYNC_LIBRARY);
    ASSERT_EQ(run({"--unregister", "--syncprov", SYNCPROV_LIBRARY}).status, 0);
    EXPECT_FALSE(store.keyExists(reg::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE"));
    EXPECT_FALSE(store.keyExists(reg::Hive::ClassesRoot, "Vantrel.WinCE.deskmemoActiveSync"));
}

TEST_F(RoundTest, NoticesOnTheBusAndTheResidentService) {
    // The test needs dbus-run-session and dbus-monitor; without either one it is skipped rather
    // than failed.
    if (std::system("command -v dbus-run-session >/dev/null && command -v dbus-monitor >/dev/null") != 0)
        GTEST_SKIP() << "no D-Bus tools";
    writeDesktop("DRP1.DRD", rtf("over the bus"));
    const fs::path dir = desktopRoot.path();
    // The monitor starts first, and the half-second sleep lets it subscribe before --once runs.
    // The resident service is then polled for up to 100 × 0.1 s until its bus name appears. After
    // that, /syncnow and /quit reach it, and its exit code is recorded.
    const std::string script = "exe='" DESKMEMO_SYNC_EXE "'; d='" + dir.string() + "'\n" + R"(
dbus-monitor --session "type='signal',interface='org.vantrel.deskmemo.Sync'" > "$d/monitor.txt" 2>&1 &
m=$!
sleep 0.5
"$exe" --once > "$d/once.txt" 2>&1
"$exe" /syncnow > "$d/resident-out.txt" 2>&1 &
r=$!
for i in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames | grep -q SyncService_ && break
  sleep 0.1
done
"$exe" /syncnow
"$exe" /quit
wait $r
echo "resident $?" > "$d/resident.txt"
sleep 0.5
kill $m
)";
    std::ofstream(dir / "script.sh") << script;
    // dbus-run-session gives the script a private session bus, so the signals seen come only from
    // these runs.
    ASSERT_EQ(std::system(("dbus-run-session -- bash '" + (dir / "script.sh").string() + "'").c_str()), 0);
    std::string monitor, resident, once;
    readWholeFile(dir / "monitor.txt", monitor);
    readWholeFile(dir / "resident.txt", resident);
    readWholeFile(dir / "once.txt", once);
    EXPECT_EQ(once, "sent 1, received 0, deleted 0, conflicts 0, skipped 0\n");
    EXPECT_EQ(resident, "resident 0\n");
    auto count = [&](const std::string& what) {
        size_t n = 0;
        // The search restarts one character after each hit, so it counts every occurrence in the
        // monitor output.
        for (size_t at = monitor.find(what); at != std::string::npos; at = monitor.find(what, at + 1)) ++n;
        return n;
    };
    // Desktop: 3 (the change check begins) and 2 (ended); handheld: 1 (begins) and 2 (ended) -
    // for the run from the terminal and at least one of the resident service.
    EXPECT_GE(count("path=/syncprov; interface=org.vantrel.deskmemo.Sync; member=ActSyncUpdate"), 4u) << monitor;
    EXPECT_GE(count("path=/devsync; interface=org.vantrel.deskmemo.Sync; member=ActSyncUpdate"), 4u) << monitor;
    // These checks look for each reported state value somewhere in the captured signals. They do
    // not check which provider sent it.
    EXPECT_NE(monitor.find("uint32 3"), std::string::npos);
    EXPECT_NE(monitor.find("uint32 1"), std::string::npos);
    EXPECT_NE(monitor.find("uint32 2"), std::string::npos);
}
