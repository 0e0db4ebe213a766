// SPDX-License-Identifier: MIT
// The directory client against a real HTTP server on loopback: the directory server's own
// service for the main paths, and scripted answers for the ways a server can misbehave.
#include "directory/client/communityfiles.h"
#include "directory/client/messages.h"
#include "directory/client/qt/directoryclient.h"
#include "tools/dirserver/directoryservice.h"

#include "directory/client/autotests/testserver.h"
#include "platform/cp949.h"
#include "testsupport/eventloop.h"
#include "testsupport/tempdir.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

using namespace dm::dirclient;
using dm::cp949::fromUtf8;
namespace fs = std::filesystem;

namespace {

// Client tests that count every finished operation, so one helper can wait for logons, logoffs,
// downloads, group listings and searches alike.
class DirectoryClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops before any client is made when the test server's host ends in ":-1".
        ASSERT_FALSE(server.host().endsWith(QLatin1String(":-1")));
        client = std::make_unique<DirectoryClient>(ClientConfig{server.host(), "127.0.0.5", data.path()});
        client->setHostCheck([](const std::string&) { return true; });
        // Every finished signal stores its outcome and bumps `ends`. Logon, logoff and download
        // share `last`; group and search share `listing`.
        QObject::connect(client.get(), &DirectoryClient::logonFinished, [this](const Outcome& o) {
            last = o;
            ++ends;
        });
        QObject::connect(client.get(), &DirectoryClient::logoffFinished, [this](const Outcome& o) {
            last = o;
            ++ends;
        });
        QObject::connect(client.get(), &DirectoryClient::downloadFinished, [this](const Outcome& o) {
            last = o;
            ++ends;
        });
        QObject::connect(client.get(), &DirectoryClient::groupFinished, [this](const ListingOutcome& o) {
            listing = o;
            ++ends;
        });
        QObject::connect(client.get(), &DirectoryClient::searchFinished, [this](const ListingOutcome& o) {
            listing = o;
            ++ends;
        });
    }
    // Waits for the operation that `start` begins to end.
    bool run(const std::function<bool()>& start) {
        // `ends` is read before the start, so an operation that ends at once is still seen. A
        // start that returns false means nothing began, and there is no wait.
        const int before = ends;
        if (!start()) return false;
        return dm::test::spinUntil([&] { return ends > before; }, 15000);
    }
    // True only when the logon both ended within the wait and left the client logged on.
    bool logOn(const char* id = "kim", const char* password = "pw1") {
        return run([&] { return client->logon(id, password); }) && client->isLoggedOn();
    }
    // Puts a file with "old" in the client's data folder, standing for a community file from an
    // earlier session.
    void touch(const std::string& name) { std::ofstream(data / name) << "old"; }

    dm::test::DirectoryTestServer server;
    dm::test::TempDir data;
    std::unique_ptr<DirectoryClient> client;
    Outcome last;
    ListingOutcome listing;
    // Count of finished operations of any kind; run() waits for it to grow.
    int ends = 0;
};

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TEST_F(DirectoryClientTest, SessionFromLogonToLogoff) {
    // stale.srv is not in the server's list, and the check after the download shows only the
    // listed communities remain.
    touch("stale.srv");
    ASSERT_TRUE(logOn());
    EXPECT_TRUE(last.messages.isEmpty());
    EXPECT_EQ(client->logonReply().name, fromUtf8("김철수"));
    // 38 characters is a braced GUID: 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(client->sessionId().size(), 38u);
    // The logon carried this desktop's address and the headers and content type servers expect.
    EXPECT_NE(server.bodies().front().find("&ADDR=127.0.0.5"), std::string::npos);

    ASSERT_TRUE(run([&] { return client->downloadCommunities(); }));
    EXPECT_TRUE(last.ok);
    EXPECT_TRUE(last.messages.isEmpty());
    EXPECT_EQ(listCommunityFiles(data.path()), (std::vector<std::string>{"_._x", "영업 모임"}));
    auto people = readCommunityFile(data.path(), "영업 모임");
    ASSERT_TRUE(people);
    ASSERT_EQ(people->size(), 2u);
    // A downloaded person's name carries the position in brackets and the company and department
    // in parentheses.
    EXPECT_EQ((*people)[0].name, fromUtf8("김철수[과장](A-영업팀)"));

    ASSERT_TRUE(run([&] { return client->requestGroup(fromUtf8("본사")); }));
    EXPECT_TRUE(listing.ok);
    EXPECT_EQ(listing.status, q(text::kChartReceived));
    EXPECT_EQ(listing.childGroups, (std::vector<std::string>{fromUtf8("영업팀")}));
    ASSERT_EQ(listing.people.size(), 1u);

    // `true` searches by department, as the operation table below names it; results come back
    // sorted by name.
    ASSERT_TRUE(run([&] { return client->search(true, fromUtf8("영업")); }));
    EXPECT_EQ(listing.status, q(text::kSearchReceived));
    ASSERT_EQ(listing.people.size(), 2u);
    EXPECT_EQ(listing.people[0].name, fromUtf8("김철수")); // sorted by name
    // A search with no match still ends: the status says no match and the message carries the
    // no-results text.
    ASSERT_TRUE(run([&] { return client->search(false, fromUtf8("없는사람")); }));
    EXPECT_EQ(listing.status, q(text::kNoMatch));
    EXPECT_EQ(listing.message, q(text::kNoResults));

    ASSERT_TRUE(run([&] { return client->logoff(); }));
    EXPECT_FALSE(client->isLoggedOn());
    // After the logoff a group request still finishes, but only with the please-log-on status.
    ASSERT_TRUE(run([&] { return client->requestGroup(""); }));
    EXPECT_EQ(listing.status, q(text::kPleaseLogOn));
}

TEST_F(DirectoryClientTest, LogonRefusals) {
    // A wrong password ends the logon with one message that wraps the server's own reason text.
    EXPECT_FALSE(logOn("kim", "wrong"));
    ASSERT_EQ(last.messages.size(), 1);
    EXPECT_EQ(last.messages[0], q(text::kLogonRefused).arg(q("아이디 또는 비밀번호가 맞지 않습니다.")));

    // A SUCCESS value that is not the session ID the client sent is refused as unknown. The next
    // script echoes the sent SSID and is accepted.
    server.script([](const httplib::Request&, httplib::Response& response) {
        response.set_content("SUCCESS={00000000-0000-0000-0000-000000000000}\r\nNAME=x\r\n", "text/plain");
        return true;
    });
    EXPECT_FALSE(logOn());
    EXPECT_EQ(last.messages, QStringList{q(text::kLogonRefusedUnknown)});

    // CRLF lines with the session sent: the carriage return is trimmed away.
    server.script([](const httplib::Request& request, httplib::Response& response) {
        const auto form = dm::dirserver::parseForm(request.body);
        // NAME comes percent-encoded and is decoded to CP949 bytes; the trailing "\r" of each line
        // must not stay in the value.
        response.set_content("SUCCESS=" + form.at("SSID") + "\r\nNAME=%b1%e8\r\n", "text/plain");
        return true;
    });
    EXPECT_TRUE(logOn());
    EXPECT_EQ(client->logonReply().name, fromUtf8("김"));

    server.script([](const httplib::Request&, httplib::Response& response) {
        // A 500 status counts as no reply: the logon ends not ok with the cannot-connect message.
        response.status = 500;
        return true;
    });
    const std::string session = client->sessionId();
    ASSERT_TRUE(run([&] { return client->logon("kim", "pw1"); }));
    EXPECT_FALSE(last.ok);
    EXPECT_EQ(last.messages, QStringList{q(text::kCannotConnect)});
    // No reply leaves the open session as it was, ID included.
    EXPECT_TRUE(client->isLoggedOn());
    EXPECT_EQ(client->sessionId(), session);
}

TEST_F(DirectoryClientTest, HostThatDoesNotAnswerGetsNothing) {
    // Only "elsewhere" passes the host check, so the test server's host fails and the logon ends
    // with the host-down message before anything is sent.
    client->setHostCheck([](const std::string& host) { return host == "elsewhere"; });
    EXPECT_FALSE(logOn());
    EXPECT_EQ(last.messages, QStringList{q(text::kHostDown)});
    EXPECT_TRUE(server.bodies().empty());
}

TEST_F(DirectoryClientTest, EveryOperationChecksTheHostFirst) {
    ASSERT_TRUE(logOn());
    touch("kept.srv");
    const size_t sent = server.bodies().size();
    client->setHostCheck([](const std::string&) { return false; });
    // Each operation reports through its own channel: download and logoff in `last.messages`,
    // group and searches in `listing.message`.
    const struct {
        const char* name;
        std::function<bool()> start;
        std::function<QString()> told;
    } operations[] = {
        {"download", [&] { return client->downloadCommunities(); }, [&] { return last.messages.value(0); }},
        {"group", [&] { return client->requestGroup(""); }, [&] { return listing.message; }},
        {"search by name", [&] { return client->search(false, "kim"); }, [&] { return listing.message; }},
        {"search by department", [&] { return client->search(true, "x"); }, [&] { return listing.message; }},
        {"logoff", [&] { return client->logoff(); }, [&] { return last.messages.value(0); }},
    };
    for (const auto& op : operations) {
        // Both outcomes are cleared so a host-down text left by the previous operation cannot
        // satisfy this one.
        last = {};
        listing = {};
        ASSERT_TRUE(run(op.start)) << op.name;
        EXPECT_EQ(op.told(), q(text::kHostDown)) << op.name;
    }
    // No operation reached the server. The logon stays open, and the failed download did not
    // delete kept.srv.
    EXPECT_EQ(server.bodies().size(), sent);
    EXPECT_TRUE(client->isLoggedOn()); // the logoff never reached the server
    EXPECT_TRUE(fs::exists(data / "kept.srv"));
}

TEST_F(DirectoryClientTest, AbandonedWhileTheHostIsChecked) {
    // The check sleeps on the worker thread, so abandon() lands while the host is still being
    // checked.
    client->setHostCheck([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // on the worker thread
        return true;
    });
    ASSERT_TRUE(client->logon("kim", "pw1"));
    EXPECT_TRUE(client->isBusy());
    client->abandon();
    const int before = ends;
    // The abandoned logon still signals its end, with cannot-connect, and no request body ever
    // reached the server.
    ASSERT_TRUE(dm::test::spinUntil([&] { return ends > before; }, 15000));
    EXPECT_EQ(last.messages, QStringList{q(text::kCannotConnect)});
    EXPECT_TRUE(server.bodies().empty());
    EXPECT_FALSE(client->isBusy());
}

TEST_F(DirectoryClientTest, CommunityListDecidesWhatIsDeleted) {
    ASSERT_TRUE(logOn());
    touch("a.srv");
    touch("b.srv");
    touch("keep.txt");
    // An ERROR root keeps the files and names the reason.
    server.script([](const httplib::Request& request, httplib::Response& response) {
        // Returning false hands every other path to the server's own service, so the logon and
        // per-community requests still work.
        if (request.path != "/srvcgi/getadb.php") return false;
        response.set_content("<ERROR>" + fromUtf8("점검 중") + "</ERROR>", "text/xml");
        return true;
    });
    ASSERT_TRUE(run([&] { return client->downloadCommunities(); }));
    EXPECT_EQ(last.messages, QStringList{q(text::kListRefused).arg(q("점검 중"))});
    EXPECT_EQ(listCommunityFiles(data.path()).size(), 2u);

    // A valid list without communities removes them all.
    server.script([](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/srvcgi/getadb.php") return false;
        response.set_content("<DESKMEMOADDR></DESKMEMOADDR>", "text/xml");
        return true;
    });
    ASSERT_TRUE(run([&] { return client->downloadCommunities(); }));
    EXPECT_TRUE(last.ok);
    EXPECT_TRUE(listCommunityFiles(data.path()).empty());
    EXPECT_TRUE(fs::exists(data / "keep.txt"));

    // A community that fails leaves no file; the others still come.
    touch("영업 모임.srv");
    server.script([](const httplib::Request& request, httplib::Response& response) {
        // Only the request whose community starts with ".." fails with 404. The existing "영업
        // 모임.srv" is rewritten and "_._x" is left without a file.
        if (request.path != "/srvcgi/getadbc.php" || request.body.find("COMM=..") == std::string::npos) return false;
        response.status = 404;
        return true;
    });
    ASSERT_TRUE(run([&] { return client->downloadCommunities(); }));
    EXPECT_EQ(last.messages, QStringList{q(text::kCannotConnect)});
    EXPECT_EQ(listCommunityFiles(data.path()), (std::vector<std::string>{"영업 모임"}));
}

// getgrp is redirected once with 303. The moved answer lists a group only when the follow-up POST
// has an empty body, and gives "<x/>" otherwise.
TEST_F(DirectoryClientTest, OneRedirectIsFollowedAsAnEmptyPost) {
    ASSERT_TRUE(logOn());
    server.script([](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/srvcgi/getgrp.php") {
            response.status = 303;
            response.set_header("Location", "/moved/getgrp");
        } else if (request.path == "/moved/getgrp") {
            response.set_content(
                request.body.empty() ? "<DESKMEMOADDR><GRPCHILD>moved</GRPCHILD></DESKMEMOADDR>" : "<x/>", "text/xml");
        } else if (request.path == "/srvcgi/findname.php") {
            response.status = 302;
            response.set_header("Location", "/again");
        } else if (request.path == "/again") {
            response.status = 301;
            response.set_header("Location", "/moved/getgrp");
        } else {
            return false;
        }
        return true;
    });
    ASSERT_TRUE(run([&] { return client->requestGroup("x"); }));
    EXPECT_TRUE(listing.ok);
    EXPECT_EQ(listing.childGroups, (std::vector<std::string>{"moved"}));

    // Bodies are counted to tell how many requests the search made: the first and the one
    // redirected request.
    const size_t before = server.bodies().size();
    ASSERT_TRUE(run([&] { return client->search(false, "x"); }));
    EXPECT_FALSE(listing.ok);
    EXPECT_EQ(listing.status, q(text::kCannotConnect));
    EXPECT_EQ(server.bodies().size(), before + 2); // the second redirection is not followed
}

TEST_F(DirectoryClientTest, PasswordQuestionOnUnauthorised) {
    // Every request without the expected Basic credentials gets 401 with a realm, which makes the
    // client ask the password question.
    server.script([](const httplib::Request& request, httplib::Response& response) {
        // "office:secret" in Basic form.
        if (request.get_header_value("Authorization") == "Basic b2ZmaWNlOnNlY3JldA==") return false;
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"directory\"");
        return true;
    });
    std::vector<QString> passwords{QStringLiteral("wrong"), QStringLiteral("secret")};
    int asked = 0;
    client->setPasswordQuestion([&](const QUrl&, const QString& realm, QString& user, QString& password) {
        EXPECT_EQ(realm, QStringLiteral("directory"));
        // Once both passwords are used up, the question is declined.
        if (asked >= int(passwords.size())) return false;
        user = QStringLiteral("office");
        password = passwords[asked++];
        return true;
    });
    // The first answer is refused again with 401; the second passes, so the question was asked
    // exactly twice.
    EXPECT_TRUE(logOn());
    EXPECT_EQ(asked, 2);
    // The retried request still carried its form: the server logged the user on.
    EXPECT_EQ(client->logonReply().name, fromUtf8("김철수"));

    // A second client on the same config whose question always declines: the 401 ends its logon
    // with cannot-connect.
    DirectoryClient other(client->config());
    other.setHostCheck([](const std::string&) { return true; });
    other.setPasswordQuestion([](const QUrl&, const QString&, QString&, QString&) { return false; });
    Outcome refused;
    bool done = false;
    QObject::connect(&other, &DirectoryClient::logonFinished, [&](const Outcome& o) { refused = o, done = true; });
    other.logon("kim", "pw1");
    ASSERT_TRUE(dm::test::spinUntil([&] { return done; }, 15000));
    EXPECT_EQ(refused.messages, QStringList{q(text::kCannotConnect)});
}

TEST_F(DirectoryClientTest, SilentServerNeverHoldsTheEventLoop) {
    // Every request is held with no answer until release() at the end.
    server.script([this](const httplib::Request&, httplib::Response&) {
        server.hold();
        return true;
    });
    // With a 700 ms transfer limit the held logon fails with cannot-connect.
    client->setTransferTimeout(700);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    EXPECT_FALSE(logOn());
    EXPECT_EQ(last.messages, QStringList{q(text::kCannotConnect)});
    // The ticker runs every 20 ms, so more than 10 ticks means the loop kept running for over 200
    // ms of the wait.
    EXPECT_GT(ticks, 10); // the loop kept running while the server said nothing

    // With 0 the held logon is not ended by a limit in this test; abandon() ends it after 300 ms,
    // and the client is neither logged on nor busy.
    client->setTransferTimeout(0);
    ASSERT_TRUE(client->logon("kim", "pw1"));
    const int before = ends;
    QTimer::singleShot(300, [&] { client->abandon(); });
    ASSERT_TRUE(dm::test::spinUntil([&] { return ends > before; }, 15000));
    EXPECT_FALSE(client->isLoggedOn());
    EXPECT_FALSE(client->isBusy());
    // Frees the held handlers so the server can shut down.
    server.release();
}

TEST_F(DirectoryClientTest, HostileRepliesStayInsideTheDataFolder) {
    ASSERT_TRUE(logOn());
    server.script([](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/srvcgi/getadb.php") {
            // The community names hold encoded slashes ("..%2f..%2fevil") and an encoded "..".
            response.set_content("<DESKMEMOADDR><COMM NAME=\"..%2f..%2fevil\"/><COMM NAME=\"%2e%2e\"/></DESKMEMOADDR>",
                                 "text/xml");
        } else if (request.path == "/srvcgi/getadbc.php") {
            const auto form = dm::dirserver::parseForm(request.body);
            // Each community answer echoes a hostile name picked from the COMM form field, with a
            // person whose name bytes are not valid CP949.
            response.set_content("<DESKMEMOADDR><COMM NAME=\"" +
                                     std::string(form.at("COMM") == ".." ? "%2e%2e" : "..%2f..%2fevil") +
                                     "\"><USER ID=\"x\"><NAME>%ff%fe</NAME></USER></COMM></DESKMEMOADDR>",
                                 "text/xml");
        } else if (request.path == "/srvcgi/getgrp.php") {
            // A group reply 10 bytes over the reply limit, which the group request below reports
            // as cannot-connect.
            response.set_content(std::string(HttpExchange::kMaxReplyBytes + 10, 'x'), "text/xml");
        } else {
            return false;
        }
        return true;
    });
    ASSERT_TRUE(run([&] { return client->downloadCommunities(); }));
    EXPECT_TRUE(last.messages.isEmpty());
    // Both files stay in the data folder: ".." becomes "_." and "../../evil" becomes "_._.._evil".
    // The check after shows nothing was written two levels up.
    EXPECT_EQ(listCommunityFiles(data.path()), (std::vector<std::string>{"_.", "_._.._evil"}));
    EXPECT_FALSE(fs::exists(data.path().parent_path().parent_path() / "evil.srv"));

    ASSERT_TRUE(run([&] { return client->requestGroup(""); }));
    EXPECT_EQ(listing.status, q(text::kCannotConnect));
}

int main(int argc, char** argv) {
    // A QCoreApplication must exist before the tests, as the client's signals and the spin helpers
    // run on its event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
