// SPDX-License-Identifier: MIT
// The update check against a real HTTP server on loopback: the product record, the interval,
// the check and its reply, the download return codes, one redirection, cancelling, and fetching
// and starting the updater only when it matches its published SHA-256.
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/registry.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"
#include "testsupport/updateserver.h"
#include "update/httptransfer.h"
#include "update/velupdate.h"
#include "update/xmlcomponent.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QThread>

#include <cstring>
#include <fstream>

using dm::reg::Hive;
namespace fs = std::filesystem;

namespace {

// The same key path serves both hives here: the machine-wide record holds Path and Name, and the
// per-user record holds LastUpdate.
const std::string kProductKey = dm::update::productKeyPath("DESKMEMO");
// Compared as a whole text with what the prompter was shown, so any change to the message must be
// made here too.
const std::string kNotFetched =
    "업데이트 서버에서 업데이트 프로그램을 받지 못해 업데이트하지 못했습니다. 나중에 다시 해 보십시오.";

std::string reply(const std::string& version, const std::string& extra = {}) {
    return "<VELUPDATE RES=\"ACK\"" + extra + "><VER>" + version + "</VER></VELUPDATE>";
}

// QByteArray::toHex writes lowercase digits, so the result is the 64-character form published in
// the updater's check reply.
std::string sha256Hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// CVelUpdateHttp with its protected download reachable.
class Downloader : public CVelUpdateHttp {
public:
    using CVelUpdateHttp::Download;
};

// Cancels the download once the first bytes arrive, as the progress window's button does.
class CancellingReceiver : public CVelUpdateHttpProg {
public:
    // Holds only a reference, so the transfer object must outlive this receiver.
    explicit CancellingReceiver(CVelUpdateHttp& http) : m_http(http) {}
    // Cancels on the first report that carries bytes; the total is ignored. Every call is counted,
    // so a count of at least one shows that the callback ran before the transfer stopped.
    void SetDownloadProgress(long long bytes, long long) override {
        if (bytes > 0) m_http.CancelMode(true);
        ++reports;
    }
    int reports = 0;

private:
    CVelUpdateHttp& m_http;
};

// Each test gets a fresh temporary folder, and SetUp points the registry, the data home and the
// temp folder into it.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt is needed later for progress windows and for QTest waits.
        dm::test::qtApp();
        // The same folder that store opens below, so values the test writes are the ones the code
        // under test reads.
        setenv("VANTREL_REGISTRY", (dir / "registry").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // Created before TMPDIR points at it, because tempFolderEmpty calls fs::is_empty, which
        // throws on a missing folder.
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    // Unset so that no later test inherits paths into this test's folder.
    void TearDown() override {
        unsetenv("VANTREL_REGISTRY");
        unsetenv("XDG_DATA_HOME");
        unsetenv("TMPDIR");
    }

    // The product's machine-wide record and the deployment's servers.
    void install(const std::string& executable = VERSIONED_PROGRAM) {
        ASSERT_TRUE(store.setString(Hive::LocalMachine, kProductKey, "Path", executable));
        ASSERT_TRUE(store.setString(Hive::LocalMachine, kProductKey, "Name", "deskmemo"));
        ASSERT_TRUE(store.setString(Hive::LocalMachine, dm::update::kServiceKey, "CheckUrl", server.url("/%s/check.php")));
        ASSERT_TRUE(store.setString(Hive::LocalMachine, dm::update::kServiceKey, "UpdaterUrl",
                                    server.url("/files/updater/%s/velupdate2")));
    }
    // LastUpdate holds the raw eight bytes of the double in machine order, which the check test
    // reads back with memcpy. OLE dates count days, so now() - 6 is six days ago.
    void setLastCheck(double oleDate) {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &oleDate, 8);
        ASSERT_TRUE(store.setBinary(Hive::CurrentUser, kProductKey, "LastUpdate", bytes));
    }
    bool tempFolderEmpty() const { return fs::is_empty(dir / "tmp"); }

    dm::test::TempDir dir;
    // Declared after dir because its initializer uses dir; members are built in declaration order.
    dm::reg::Store store{dir / "registry"};
    dm::test::UpdateServer server;
    dm::ScriptedPrompter prompter;
    // Declared after prompter, so it is built after it and destroyed before it.
    dm::ScopedPrompter scoped{prompter};
};

TEST_F(UpdateTest, AProductWhoseExecutableIsMissingIsNotInitialised) {
    CVelUpdate2Host absent;
    // With no machine-wide record at all, initialising fails.
    EXPECT_EQ(absent.InitUpdate("DESKMEMO", 0), 0); // no record at all

    // The record exists, but its Path names a file that is not there.
    install((dir / "gone" / "deskmemo").string());
    server.setReply("deskmemo", reply("9.9.9.9"));
    CVelUpdate2Host host;
    // The second argument 1 also asks whether a check is due, as the interval test shows. Here
    // initialising fails before that question is reached.
    EXPECT_EQ(host.InitUpdate("DESKMEMO", 1), 0);
    EXPECT_EQ(host.CheckUpdate(), 0);
    EXPECT_EQ(host.UpdateProduct(), 0);
    // Nothing else ran: no per-user values, no request.
    EXPECT_FALSE(store.keyExists(Hive::CurrentUser, kProductKey));
    EXPECT_EQ(server.checks(), 0);

    // Path is valid again but Name is gone, and that alone is enough to fail.
    ASSERT_TRUE(store.deleteValue(Hive::LocalMachine, kProductKey, "Name"));
    ASSERT_TRUE(store.setString(Hive::LocalMachine, kProductKey, "Path", VERSIONED_PROGRAM));
    EXPECT_EQ(CVelUpdate2Host().InitUpdate("DESKMEMO", 0), 0); // Name is needed too
}

TEST_F(UpdateTest, TheIntervalIsMadeOnceAndDecidesWhenTheNextCheckIsDue) {
    install();
    CVelUpdate2Host host;
    ASSERT_EQ(host.InitUpdate("DESKMEMO", 0), 1);
    // With no stored interval, initialising makes one of 7 days.
    EXPECT_EQ(host.GetNextCheckInterval(), 7);
    EXPECT_EQ(host.CheckInterval(), 1); // never checked

    // The limit is inclusive: six days ago is not due and seven days ago is due.
    setLastCheck(dm::ole::now() - 6);
    EXPECT_EQ(CVelUpdate2Host().InitUpdate("DESKMEMO", 1), 0);
    setLastCheck(dm::ole::now() - 7);
    EXPECT_EQ(CVelUpdate2Host().InitUpdate("DESKMEMO", 1), 1);

    // A stored interval stays; a negative argument only makes a missing one.
    ASSERT_EQ(host.SetNextCheckInterval(30), 1);
    // Re-initialising must keep the stored 30. The -1 call that follows only fills an interval
    // that is missing, so it leaves 30 in place.
    ASSERT_EQ(host.InitUpdate("DESKMEMO", 0), 1);
    EXPECT_EQ(host.SetNextCheckInterval(-1), 1);
    EXPECT_EQ(host.GetNextCheckInterval(), 30);
    EXPECT_EQ(host.InitUpdate("DESKMEMO", 1), 0); // 7 days ago, 30-day interval
}

TEST_F(UpdateTest, TheCheckComparesTheServersVersionWithTheExecutables) {
    install(); // the executable carries 1.2.9.0
    const std::pair<std::string, int> cases[] = {
        {reply("1.2.10"), 1},
        {reply("1,2,9,0"), 0},
        {reply("1.2"), 0},
        {reply(""), 0}, // an empty VER
        {reply("1.2.9.0"), 0},
        {"<VELUPDATE RES=\"NAK\"><VER>9.0.0</VER></VELUPDATE>", 0},
        {"not xml at all", 0},
    };
    for (const auto& [xml, expected] : cases) {
        server.setReply("deskmemo", xml);
        // A fresh host for each case, so nothing carries over from the previous reply.
        CVelUpdate2Host host;
        ASSERT_EQ(host.InitUpdate("DESKMEMO", 0), 1);
        const double before = dm::ole::now();
        EXPECT_EQ(host.CheckUpdate(), expected) << xml;
        // The time of the check is recorded first, whatever the answer.
        std::string stamp;
        ASSERT_EQ(store.getBinary(Hive::CurrentUser, kProductKey, "LastUpdate", stamp), dm::reg::Result::Ok);
        double recorded = 0;
        std::memcpy(&recorded, stamp.data(), 8);
        // Allows one second (1/86400 of a day) of slack against the time read before the check.
        EXPECT_GE(recorded, before - 1.0 / 86400);
        EXPECT_TRUE(tempFolderEmpty()) << "the reply's temporary file stays behind";
    }
    // Checked once after the loop, against the last request the server saw.
    EXPECT_EQ(server.lastUserAgent(), "VelUpdate2");

    // An executable without a version is older than any server version.
    install(VERSIONED_PROGRAM "-copy-without-note");
    // Written after install, which stores only the path, so the file exists by the time of the
    // check. It sits beside the fixture outside the temporary folder, hence the removal below.
    std::ofstream(VERSIONED_PROGRAM "-copy-without-note") << "#!/bin/sh\n";
    server.setReply("deskmemo", reply("0.0.1"));
    CVelUpdate2Host host;
    ASSERT_EQ(host.InitUpdate("DESKMEMO", 0), 1);
    EXPECT_EQ(host.CheckUpdate(), 1);
    fs::remove(VERSIONED_PROGRAM "-copy-without-note");
}

TEST_F(UpdateTest, ADeadServerEndsTheCheckQuietly) {
    // One that says nothing meets the silence time-out; one that sends a byte every 100 ms never
    // does, and the whole reply's deadline of four time-outs ends it.
    install();
    // The trickle path never goes silent long enough for the time-out, so only the overall
    // deadline ends it.
    for (const char* path : {"/silent/%s/check.php", "/trickle/%s/check.php"}) {
        ASSERT_TRUE(store.setString(Hive::LocalMachine, dm::update::kServiceKey, "CheckUrl", server.url(path)));
        CVelUpdate2Lib lib;
        // With four time-outs as the deadline, the trickling reply is cut at 1200.
        lib.SetTimeout(300);
        ASSERT_EQ(lib.InitUpdate("DESKMEMO", 0), 1);
        EXPECT_EQ(lib.CheckUpdate(), 0) << path;
        // A failed scheduled check must not show the user anything.
        EXPECT_TRUE(prompter.prompts().empty()) << path;
        EXPECT_TRUE(tempFolderEmpty()) << path;
    }

    // No deployment settings: no check at all.
    ASSERT_TRUE(store.deleteValue(Hive::LocalMachine, dm::update::kServiceKey, "CheckUrl"));
    CVelUpdate2Lib lib;
    ASSERT_EQ(lib.InitUpdate("DESKMEMO", 0), 1);
    EXPECT_EQ(lib.CheckUpdate(), 0);
}

TEST_F(UpdateTest, AReplyOverItsLimitIsCutOffAsItComes) {
    // The body is refused near its limit, not after the whole 100 MB came into memory while the
    // program was busy with something else.
    struct BusyReceiver : CVelUpdateHttpProg {
        // Blocks once, on the first report, so data piles up while the receiver is busy. The limit
        // must still stop the transfer well before the whole body arrives.
        void SetDownloadProgress(long long, long long) override {
            if (!busy) QThread::msleep(1000);
            busy = true;
        }
        bool busy = false;
    } receiver;
    Downloader http;
    const std::string target = (dir / "huge.xml").string();
    // The limit is 1 << 20, that is 1 MiB. Going over it is reported as OtherFailure.
    EXPECT_EQ(http.Download(server.url("/huge").c_str(), target.c_str(), &receiver, 1 << 20), dm::update::OtherFailure);
    EXPECT_TRUE(receiver.busy);
    EXPECT_LT(server.hugeSent(), dm::test::UpdateServer::kHugeBytes / 4);
    CVelUpdateHttp check;
    CXMLParser parser;
    // The XML fetch refuses the same oversized reply and leaves no temporary file behind.
    EXPECT_EQ(check.GetHttpXml(server.url("/huge").c_str(), (dir / "tmp").c_str(), &parser), 0);
    EXPECT_TRUE(tempFolderEmpty());
}

TEST_F(UpdateTest, DownloadReturnCodes) {
    const std::string payload(3000, 'p');
    server.setFile("payload", payload);
    // A port that was free a moment ago: nothing listens there.
    int closedPort = 0;
    {
        httplib::Server probe;
        // The probe server is destroyed when the block ends, which frees the port it bound.
        closedPort = probe.bind_to_any_port("127.0.0.1");
    }
    const std::string target = (dir / "download.bin").string();
    // A positive expectation is the byte count of a successful download, here 3000. Negative
    // values are the error codes.
    const std::pair<std::string, long long> cases[] = {
        {server.url("/files/payload"), 3000},
        {server.url("/redirect-once"), 3000}, // one redirection is followed
        {server.url("/redirect-twice"), dm::update::BadStatus},
        {server.url("/redirect-nowhere"), dm::update::NoLocation},
        {server.url("/redirect-bad"), dm::update::BadRedirectTarget},
        {server.url("/redirect-ftp"), dm::update::RedirectNotHttp},
        {server.url("/files/missing"), dm::update::BadStatus},
        {server.url("/broken"), dm::update::BrokenTransfer},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", dm::update::NetworkError},
        {"ftp://127.0.0.1/payload", dm::update::NotHttp},
        {"not a url", dm::update::NotHttp},
    };
    for (const auto& [url, expected] : cases) {
        Downloader http;
        http.SetTimeout(2000); // a body that stops coming counts as broken sooner
        // Removed first, so the existence check below reflects only this download.
        fs::remove(target);
        EXPECT_EQ(http.Download(url.c_str(), target.c_str(), nullptr, -1), expected) << url;
        CVelUpdateHttp plain;
        plain.SetTimeout(2000);
        // The plain fetch reduces the same result to 1 for a positive count and 0 for anything
        // else.
        EXPECT_EQ(plain.GetHttpFile(url.c_str(), target.c_str(), nullptr), expected > 0 ? 1 : 0) << url;
        EXPECT_EQ(fs::exists(target), expected > 0) << url << ": a failed download leaves no file";
        if (expected > 0) {
            std::string got;
            // Reading with >> stops at whitespace. The payload holds none, so all 3000 bytes are
            // read.
            std::ifstream(target, std::ios::binary) >> got;
            EXPECT_EQ(got, payload) << url;
        }
    }

    Downloader http;
    // The parent folder is missing, so the file cannot be created.
    const std::string unwritable = (dir / "no-such-folder" / "file").string();
    EXPECT_EQ(http.Download(server.url("/files/payload").c_str(), unwritable.c_str(), nullptr, -1),
              dm::update::CannotCreateFile);
    // A limit of 100 is below the 3000-byte payload.
    EXPECT_EQ(http.Download(server.url("/files/payload").c_str(), target.c_str(), nullptr, 100),
              dm::update::OtherFailure); // over the limit
}

TEST_F(UpdateTest, ACancelledDownloadLeavesNoFile) {
    const std::string target = (dir / "slow.bin").string();
    CVelUpdateHttp http;
    CancellingReceiver receiver(http);
    // The cancel makes the fetch report failure, and the partial file is removed.
    EXPECT_EQ(http.GetHttpFile(server.url("/slow").c_str(), target.c_str(), &receiver), 0);
    EXPECT_EQ(http.IsCanceled(), 1);
    EXPECT_GE(receiver.reports, 1);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(UpdateTest, GetHttpXmlParsesIntoTheCallersParser) {
    server.setReply("deskmemo", reply("1.2.10"));
    CVelUpdateHttp http;
    CXMLParser parser;
    EXPECT_EQ(http.GetHttpXml(server.url("/deskmemo/check.php").c_str(), (dir / "tmp").c_str(), &parser), 1);
    ASSERT_EQ(parser.GetNodeCount(), 1);
    // The node path is VELUPDATE, then VER, then the text, which is held as the name of a child
    // node.
    EXPECT_STREQ(parser.GetNode(0)->GetChild(0)->GetChild(0)->GetName(), "1.2.10");
    CXMLParser none;
    // No reply is set for this name, so nothing is parsed into the caller's parser.
    EXPECT_EQ(http.GetHttpXml(server.url("/nothing/check.php").c_str(), (dir / "tmp").c_str(), &none), 0);
    EXPECT_EQ(none.GetNodeCount(), 0);
    EXPECT_TRUE(tempFolderEmpty());
}

// The updater the server hands out: a script that notes its argument.
class UpdaterTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        install();
        marker = dir / "updater-ran";
        script = "#!/bin/sh\necho \"$1\" > '" + marker.string() + "'\n";
        server.setFile("updater/2.0.0.0/velupdate2", script);
        updaterPath = dir / "data/Vantrel/VelUpdate2/velupdate2";
    }
    bool updaterRan() {
        // Polls for up to 5000 while Qt events keep running. It also waits for a non-empty size,
        // because the shell creates the file before echo writes to it.
        return QTest::qWaitFor([this] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 5000);
    }

    fs::path marker;
    std::string script;
    fs::path updaterPath;
};

TEST_F(UpdaterTest, AFetchedUpdaterRunsOnlyWhenItMatchesItsPublishedHash) {
    struct Case {
        std::string extra; // parameters of the updater's check reply
        bool runs;
    };
    // No hash, a well-formed but wrong hash, and the real one; only the last may run.
    const Case cases[] = {
        {"", false}, // no hash published
        {" SHA256=\"" + std::string(64, '0') + "\"", false},
        {" SHA256=\"" + sha256Hex(script) + "\"", true},
    };
    for (const Case& c : cases) {
        fs::remove(updaterPath);
        fs::remove(marker);
        prompter.clear();
        // The answer to the question is queued before the update asks it.
        prompter.queueAnswer(dm::PromptAnswer::Yes); // message 102
        server.setReply("velupdate2", reply("2.0.0.0", c.extra));
        CVelUpdate2Host host;
        ASSERT_EQ(host.InitUpdate("DESKMEMO", 0), 1);
        EXPECT_EQ(host.UpdateProduct(), c.runs ? 1 : 0) << c.extra;
        EXPECT_EQ(fs::exists(updaterPath), c.runs);
        // The name carrying .~xe must never be left behind, whether the hash matched or not.
        EXPECT_FALSE(fs::exists(updaterPath.string() + ".~xe"));
        ASSERT_GE(prompter.prompts().size(), 1u);
        // The first prompt names the folder the updater goes into.
        EXPECT_NE(prompter.texts()[0].find(updaterPath.parent_path().string()), std::string::npos);
        if (c.runs) {
            ASSERT_TRUE(updaterRan());
            std::string argument;
            std::ifstream(marker) >> argument;
            EXPECT_EQ(argument, "DESKMEMO");
            EXPECT_EQ(prompter.prompts().size(), 1u);
        } else {
            EXPECT_EQ(prompter.prompts().size(), 2u) << "the refusal is told";
            // Gives a wrongly started script time to write its marker before the check.
            QTest::qWait(100);
            EXPECT_FALSE(fs::exists(marker)) << "a program that does not match was run";
        }
    }
}

TEST_F(UpdaterTest, TheProgressWindowsCancelButtonStopsTheDownload) {
    server.setReply("velupdate2", reply("2.0.0.0", " SHA256=\"" + sha256Hex(script) + "\""));
    // The slow path keeps the transfer going long enough for the button to be pressed.
    ASSERT_TRUE(store.setString(Hive::LocalMachine, dm::update::kServiceKey, "UpdaterUrl", server.url("/slow")));
    prompter.queueAnswer(dm::PromptAnswer::Yes);
    bool sawProgress = false;
    QTimer press;
    press.setInterval(20);
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<QProgressDialog*>(widget);
            // QProgressDialog::value() is -1 until progress is set, so the click waits for the
            // first progress report.
            if (!window || !window->isVisible() || window->value() < 0) continue;
            sawProgress = true;
            // Stopped before the click, so the button is pressed only once.
            press.stop();
            QPushButton* cancel = window->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        }
    });
    press.start();
    CVelUpdate2Host host;
    ASSERT_EQ(host.InitUpdate("DESKMEMO", 0), 1);
    EXPECT_EQ(host.UpdateProduct(), 0);
    EXPECT_TRUE(sawProgress);
    EXPECT_FALSE(fs::exists(updaterPath));
    EXPECT_FALSE(fs::exists(updaterPath.string() + ".~xe"));
    EXPECT_EQ(prompter.prompts().size(), 1u); // only the question: a cancel is no failure to report
}

TEST_F(UpdaterTest, AnUpdaterThatIsThereIsStartedAndNoIsRespected) {
    server.setReply("velupdate2", reply("2.0.0.0", " SHA256=\"" + sha256Hex(script) + "\""));
    // Answering No leaves the updater unfetched and unstarted.
    prompter.queueAnswer(dm::PromptAnswer::No);
    CVelUpdate2Host host;
    ASSERT_EQ(host.InitUpdate("DESKMEMO", 0), 1);
    EXPECT_EQ(host.UpdateProduct(), 0);
    EXPECT_EQ(prompter.prompts().size(), 1u);
    EXPECT_FALSE(fs::exists(updaterPath));

    // An updater already in place is started without a question (it updates itself).
    fs::create_directories(updaterPath.parent_path());
    std::ofstream(updaterPath) << script;
    // Made executable, so it can be started like a fetched updater.
    fs::permissions(updaterPath, fs::perms::owner_all);
    prompter.clear();
    // The same host is reused; an updater already in place is started with no question and no
    // download.
    EXPECT_EQ(host.UpdateProduct(), 1);
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(updaterRan());

    // Without an answer from the server nothing starts, and the user who asked for the update
    // is told.
    prompter.clear();
    // A NAK reply gives no version, so only the not-fetched message is shown.
    server.setReply("velupdate2", "<VELUPDATE RES=\"NAK\"/>");
    EXPECT_EQ(host.UpdateProduct(), 0);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kNotFetched});
}

TEST_F(UpdaterTest, AnUpdaterThatCannotBeFetchedIsToldNotLeftToAVanishingWindow) {
    server.setReply("velupdate2", reply("2.0.0.0", " SHA256=\"" + sha256Hex(script) + "\""));
    // A missing file and a broken transfer must each end in a told failure.
    for (const std::string path : {"/files/missing", "/broken"}) {
        ASSERT_TRUE(store.setString(Hive::LocalMachine, dm::update::kServiceKey, "UpdaterUrl", server.url(path)));
        prompter.clear();
        prompter.queueAnswer(dm::PromptAnswer::Yes);
        CVelUpdate2Host host;
        ASSERT_EQ(host.InitUpdate("DESKMEMO", 0), 1);
        EXPECT_EQ(host.UpdateProduct(), 0) << path;
        // The question comes first, then the not-fetched message.
        ASSERT_EQ(prompter.texts().size(), 2u) << path;
        EXPECT_EQ(prompter.texts()[1], kNotFetched) << path;
        EXPECT_FALSE(fs::exists(updaterPath));
        EXPECT_FALSE(fs::exists(updaterPath.string() + ".~xe"));
    }
}

} // namespace
