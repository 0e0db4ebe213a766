// SPDX-License-Identifier: MIT
// pocketmemo holding an edited memo while the sync service starts: the handheld provider asks
// it to save (its blocking Save() on the session bus) before the memo folder is read, so the
// edit travels with this synchronisation. pocketmemo runs in this process on the offscreen
// platform, answering on a private bus while the real service runs beside it.
#include "platform/prompter.h"
#include "pocket/core/settings.h"
#include "pocket/notices.h"
#include "pocket/pocketframe.h"
#include "pocket/textview.h"
#include "testsupport/privatebus.h"
#include "testsupport/qtapp.h"
#include "tools/syncservice/autotests/syncfixture.h"

#include <QDBusConnectionInterface>
#include <QTest>

using namespace dm;

namespace {

std::string rtf(const std::string& text) { return "{\\rtf1\\ansi\\ansicpg949 " + text + "\\par}"; }

class PocketSaveTest : public test::SyncFixture {
protected:
    // One bus for all the tests: this process connects to the session bus once.
    static void SetUpTestSuite() {
        test::qtApp();
        s_bus = new test::PrivateBus;
    }
    static void TearDownTestSuite() {
        delete s_bus;
        s_bus = nullptr;
    }
    void SetUp() override {
        test::SyncFixture::SetUp();
        ASSERT_FALSE(s_bus->address().isEmpty()) << "dbus-daemon did not start";
        // Before anything in this process uses the session bus: both sides take the private one.
        setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->address().toUtf8().constData(), 1);
    }
    void TearDown() override {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        test::SyncFixture::TearDown();
    }

    // One `deskmemo-sync --once`, with this process's event loop running meanwhile so that the
    // pocketmemo in it can answer.
    test::ProgramRun syncOnceServing() {
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        const pid_t pid = start({"--once"}, fileno(out), fileno(err));
        int status = 0;
        const bool ended = QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120000);
        test::ProgramRun r;
        if (ended) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        r.out = drain(fileno(out));
        r.err = drain(fileno(err));
        fclose(out);
        fclose(err);
        if (!ended) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        return r;
    }

    // pocketmemo showing the handheld's first memo, owning its bus name, with `typed` typed into
    // the memo and not saved; null (with the failure reported) when it could not be set up.
    struct RunningPocket {
        pocket::PocketFrame frame{pocket::loadSettings()};
        pocket::PocketInstance instance{&frame};
    };
    std::unique_ptr<RunningPocket> pocketWithEdit(const char* typed) {
        auto p = std::make_unique<RunningPocket>();
        p->frame.start();
        p->frame.show();
        if (!QTest::qWaitForWindowExposed(&p->frame) || p->instance.claim() != pocket::PocketInstance::Claim::Claimed) {
            ADD_FAILURE() << "pocketmemo did not come up on the bus";
            return nullptr;
        }
        QTest::keyClicks(p->frame.textView(), typed);
        if (!p->frame.session().hasUnsavedEdits()) {
            ADD_FAILURE() << "typing left no unsaved edit";
            return nullptr;
        }
        return p;
    }

    std::vector<std::string> desktopTexts() {
        std::vector<std::string> out;
        for (const auto& [name, body] : desktopBodies()) out.push_back(body);
        return out;
    }

    static test::PrivateBus* s_bus;
    ScriptedPrompter m_prompter;
    ScopedPrompter m_scope{m_prompter};
};

test::PrivateBus* PocketSaveTest::s_bus = nullptr;

bool anyContains(const std::vector<std::string>& bodies, const std::string& text) {
    return std::any_of(bodies.begin(), bodies.end(), [&](const std::string& b) { return b.find(text) != std::string::npos; });
}

TEST_F(PocketSaveTest, TheMemoBeingEditedTravelsWithThisSynchronisation) {
    writeDevice(u"VMT7.VMC", rtf("typed on the handheld"), 45201.5);
    ASSERT_EQ(syncOnce().status, 0);
    ASSERT_TRUE(anyContains(desktopTexts(), "typed on the handheld"));

    std::unique_ptr<RunningPocket> pocket = pocketWithEdit("edited ");
    ASSERT_TRUE(pocket);
    // Typed and not saved yet: only the file as it was is on the handheld.
    ASSERT_EQ(deviceBodies().begin()->second.find("edited"), std::string::npos);

    test::ProgramRun r = syncOnceServing();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("received 1"), std::string::npos) << r.out;
    EXPECT_TRUE(anyContains(desktopTexts(), "edited typed on the handheld")) << "the edit went with this run";
    EXPECT_FALSE(pocket->frame.session().hasUnsavedEdits());
    EXPECT_EQ(desktopBodies().size(), 1u);
}

// A pocketmemo that cannot write its memo keeps the edit; the synchronisation goes on with what
// is on the handheld and says why the edit did not come along.
TEST_F(PocketSaveTest, AnEditThatCannotBeSavedStaysForLater) {
    writeDevice(u"VMT8.VMC", rtf("first words"), 45201.5);
    ASSERT_EQ(syncOnce().status, 0);

    std::unique_ptr<RunningPocket> pocket = pocketWithEdit("later ");
    ASSERT_TRUE(pocket);
    // The memo folder refuses new files: the save cannot replace the memo.
    const std::filesystem::path folder = deviceMemoFolder();
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);

    test::ProgramRun r = syncOnceServing();
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("could not save"), std::string::npos) << r.err;
    EXPECT_FALSE(anyContains(desktopTexts(), "later"));
    const std::vector<std::string> told = m_prompter.texts();
    EXPECT_NE(std::find(told.begin(), told.end(), "메모를 저장하지 못했습니다."), told.end());
    EXPECT_TRUE(pocket->frame.session().hasUnsavedEdits()) << "the edit is kept";
}

} // namespace
