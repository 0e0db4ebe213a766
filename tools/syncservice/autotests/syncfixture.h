// SPDX-License-Identifier: MIT
// A desktop app home, a handheld root and a registry of their own, with deskmemo-sync installed
// into them; runs the program as a person would and looks at both sides.
#pragma once

#include "device/memoutil/memoutil.h"
#include "device/memoutil/vmcformat.h"
#include "memo/memofile.h"
#include "platform/atomicfile.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"
#include "sync/desktop/memoconvert.h"
#include "testsupport/devicetestroot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dm::test {

// Result of one run of the sync program: how it ended and what it wrote to stdout and stderr.
struct ProgramRun {
    int status = -1; // exit code, or -signal
    std::string out, err;
};

// Each test gets a fresh desktop root and handheld root. SetUp registers the service into them, so
// the tests can go straight to --once runs.
class SyncFixture : public ::testing::Test {
protected:
    void SetUp() override {
        home = desktopRoot.path() / "home";
        memoFolder = home / "DeskTop";
        registry = desktopRoot.path() / "registry";
        std::filesystem::create_directories(memoFolder);
        // These variables reach the service because start() forks and calls execv, which passes
        // the current environment on. So they must be set before any run.
        setenv("VANTREL_REGISTRY", registry.c_str(), 1);
        setenv("DESKMEMO_HOME", home.c_str(), 1);
        // Children must not reach a session bus left over from the surroundings. Subclasses that
        // need a bus set this variable after calling this SetUp.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        Sync_InitInfo();
        // The registering run must exit with 0, or the test stops here.
        ProgramRun r = run({"--register", "--syncprov", SYNCPROV_LIBRARY, "--devsync", DEVSYNC_LIBRARY});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void TearDown() override {
        unsetenv("VANTREL_REGISTRY");
        unsetenv("DESKMEMO_HOME");
    }

    // Starts the program with the test's environment; returns its pid.
    pid_t start(const std::vector<std::string>& args, int outFd, int errFd) {
        // The child points stdout and stderr at the caller's files before it becomes the program.
        pid_t pid = fork();
        if (pid == 0) {
            dup2(outFd, 1);
            dup2(errFd, 2);
            std::vector<char*> argv;
            std::string exe = DESKMEMO_SYNC_EXE;
            argv.push_back(exe.data());
            // execv needs non-const char pointers. The copies stay alive until execv replaces the
            // process.
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            // _exit is used if execv fails, so the child does not run the parent's exit handlers
            // or flush its copied stdio buffers. The parent sees exit code 127.
            _exit(127);
        }
        return pid;
    }

    static std::string drain(int fd) {
        std::string out;
        char buf[4096];
        // The child shares the file offset and leaves it at the end of what it wrote, so the file
        // is rewound before reading.
        lseek(fd, 0, SEEK_SET);
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        return out;
    }

    ProgramRun run(const std::vector<std::string>& args) {
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        pid_t pid = start(args, fileno(out), fileno(err));
        int status = 0;
        // This waits with no time limit, so a program that hangs makes the test hang.
        waitpid(pid, &status, 0);
        ProgramRun r;
        // A program ended by a signal gets a negative status; SIGKILL, for example, gives -9.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        r.out = drain(fileno(out));
        r.err = drain(fileno(err));
        fclose(out);
        fclose(err);
        return r;
    }

    ProgramRun syncOnce() { return run({"--once"}); }

    // ---- The desktop side ----
    std::filesystem::path writeDesktop(const std::string& name, const std::string& body, uint32_t flags = 0x101,
                                       double modified = 45000.75) {
        // The third character of the name picks the body kind: "DRD1.DRD" is ink and "DRP1.DRD" is
        // text. Only an uppercase 'D' is checked here, while desktopBodies also accepts 'd'.
        const memo::BodyKind kind = name[2] == 'D' ? memo::BodyKind::Ink : memo::BodyKind::Text;
        memo::Memo m = sync::desktopDefaults(kind);
        // Every call makes a new identity, so writing the same name again makes a different memo
        // as far as identity goes. editDesktop keeps the old one.
        m.header.id = Guid::create();
        m.header.flags = flags;
        m.header.created = 45000.5;
        m.header.modified = modified;
        m.header.left = 33;
        m.body = body;
        // The memo is written atomically, so a sync reading the folder at the same time sees
        // either the old file or the new one.
        EXPECT_TRUE(writeFileAtomically(memoFolder / name, memo::serializeMemo(m)));
        return memoFolder / name;
    }

    // Changes a desktop memo's body as the desktop program saves it: same identity, new time.
    void editDesktop(const std::string& name, const std::string& body, double modified) {
        const memo::BodyKind kind = name[2] == 'D' ? memo::BodyKind::Ink : memo::BodyKind::Text;
        // The header is read back, so the id and creation time stay. Only the modification time
        // and the body change.
        std::optional<memo::Memo> m = sync::readDesktopMemo(memoFolder / name, kind);
        ASSERT_TRUE(m) << name;
        m->header.modified = modified;
        m->body = body;
        ASSERT_TRUE(writeFileAtomically(memoFolder / name, memo::serializeMemo(*m)));
    }

    // Memo files of the desktop folder by name -> body.
    std::map<std::string, std::string> desktopBodies() {
        std::map<std::string, std::string> out;
        // A memo that cannot be read is reported as a non-fatal failure and left out of the map,
        // so callers see only whole memos.
        for (const std::string& name : listMatchingFiles(memoFolder, "DR*.DRD")) {
            const memo::BodyKind kind = (name[2] == 'D' || name[2] == 'd') ? memo::BodyKind::Ink : memo::BodyKind::Text;
            std::optional<memo::Memo> m = sync::readDesktopMemo(memoFolder / name, kind);
            EXPECT_TRUE(m) << "damaged desktop memo " << name;
            if (m) out[name] = m->body;
        }
        return out;
    }

    // ---- The handheld side ----
    std::filesystem::path deviceMemoFolder() { return device::hostPath(__szMemoDesktopPath); }

    std::u16string writeDevice(const std::u16string& name, const std::string& body, double modified) {
        std::u16string path = std::u16string(__szMemoDesktopPath) + name;
        // An existing file keeps its header, and so its identity. Only a new file gets the fixed
        // attributes below.
        tagVMCE_HEADER* h = VMF_ReadHeader(path.c_str());
        if (!h) {
            h = VMF_NewHeader(path.c_str());
            // For example, an 8-character name with a 30-byte body gives 8*7+30 = 86. Larger sums
            // wrap modulo 256.
            h->attr.guid[0] = uint8_t(name.size() * 7 + body.size());
            h->attr.created = 45100.5;
            h->attr.flags = 0x101;
            h->ext.extSignature = 0x53;
            h->ext.extSize = 18;
        }
        h->attr.modified = modified;
        // VMF_WriteFile returns 1 on success, as this check expects.
        EXPECT_EQ(VMF_WriteFile(h, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size())), 1);
        VMF_FreeHeader(h);
        return path;
    }

    // Memo files of the handheld folder by name -> body, each checked whole.
    std::map<std::string, std::string> deviceBodies() {
        std::map<std::string, std::string> out;
        for (const std::string& name : listMatchingFiles(deviceMemoFolder(), "VM*.VMC")) {
            std::string bytes;
            EXPECT_TRUE(readWholeFile(deviceMemoFolder() / name, bytes));
            memoutil::VmcRecords r;
            // Both the body and the header must scan cleanly for the file to count as whole.
            EXPECT_EQ(memoutil::scanVmcBody(bytes, r), memoutil::VmcStatus::Ok) << "damaged handheld memo " << name;
            EXPECT_EQ(memoutil::scanVmcHeader(bytes, r), memoutil::VmcStatus::Ok) << "damaged handheld memo " << name;
            // Only files whose records show a body get an entry. The entry is the body bytes taken
            // from the file as it is stored.
            if (r.hasBody) out[name] = bytes.substr(r.bodyOffset, r.bodyLength);
        }
        return out;
    }
    // The device path of a memo file of the handheld folder.
    std::u16string devicePathOf(const std::string& name) { return std::u16string(__szMemoDesktopPath) + u16(name); }
    // Each byte becomes one UTF-16 unit, so only ASCII names convert correctly.
    static std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

    TempDir desktopRoot;
    DeviceTestRoot deviceRoot;
    // These paths are empty until SetUp fills them in from desktopRoot.
    std::filesystem::path home, memoFolder, registry;
};

} // namespace dm::test
