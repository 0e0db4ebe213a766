// SPDX-License-Identifier: MIT
// The directory server's answers, read by the client's own request and reply code.
#include "tools/dirserver/directoryservice.h"

#include "directory/client/replies.h"
#include "directory/client/requests.h"
#include "platform/cp949.h"
#include "platform/inputfile.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using namespace dm::dirclient;
using dm::cp949::fromUtf8;
using dm::dirserver::DirectoryService;

namespace {

// Three groups, the headquarters group above two teams. The third user's ID and password contain
// '&' and '='. The first community lists a member that does not exist, and the second has a
// path-like name.
const char* const kOrganisation = R"({
 "groups": [{"name": "본사"}, {"name": "영업팀", "parent": "본사"}, {"name": "개발팀", "parent": "본사"}],
 "users": [
  {"id": "kim", "password": "pw1", "name": "김철수", "position": "과장", "company": "A", "department": "영업팀",
   "group": "영업팀", "email": "kim@a.example", "chat": "kimc"},
  {"id": "lee", "password": "pw2", "name": "이영희", "department": "개발팀", "group": "개발팀", "address": "10.0.0.2"},
  {"id": "a&b", "password": "x=y", "name": "특수", "group": "본사"}
 ],
 "communities": [{"name": "영업 모임", "members": ["kim", "nobody", "lee"]}, {"name": "../x", "members": ["lee"]}]
})";

class DirectoryServiceTest : public ::testing::Test {
protected:
    // Every test starts from a freshly parsed organisation, so no session or logon address carries
    // over from another test.
    void SetUp() override {
        std::string error;
        auto org = dm::dirserver::parseOrganisation(kOrganisation, error);
        ASSERT_TRUE(org) << error;
        service = std::make_unique<DirectoryService>(std::move(*org));
    }
    // Builds the body with the client's own request code and posts it to the client's script path,
    // so both sides' field names and encodings are exercised together.
    std::string ask(Operation op, const RequestFields& f) {
        const auto body = requestBody(op, f);
        EXPECT_TRUE(body);
        return service->handle(scriptPath(op), body.value_or("")).body;
    }
    RequestFields loggedOn(const std::string& uid = "kim", const std::string& pwd = "pw1") {
        RequestFields f;
        f.userId = uid;
        f.password = pwd;
        f.sessionId = "{S-" + uid + "}";
        f.ownAddress = "127.0.0.9";
        EXPECT_TRUE(parseKeyValueReply(ask(Operation::Logon, f)).confirms(f.sessionId));
        return f;
    }
    std::unique_ptr<DirectoryService> service;
};

} // namespace

TEST_F(DirectoryServiceTest, LogonAndLogoff) {
    RequestFields f;
    f.userId = "kim";
    f.password = "wrong";
    f.sessionId = "{1}";
    KeyValueReply refused = parseKeyValueReply(ask(Operation::Logon, f));
    // A wrong password is refused before the session ID is looked at.
    EXPECT_FALSE(refused.confirms("{1}"));
    EXPECT_EQ(refused.error.value_or(""), fromUtf8("아이디 또는 비밀번호가 맞지 않습니다."));

    f = loggedOn();
    // Logging on again with the same session ID replaces the entry instead of adding one, so the
    // count below is still 1.
    KeyValueReply reply = parseKeyValueReply(ask(Operation::Logon, f));
    EXPECT_EQ(reply.name, fromUtf8("김철수"));
    EXPECT_EQ(reply.email, "kim@a.example");
    EXPECT_EQ(reply.chat, "kimc");
    EXPECT_EQ(reply.department, fromUtf8("영업팀"));
    EXPECT_EQ(service->sessionCount(), 1u);
    EXPECT_TRUE(parseKeyValueReply(ask(Operation::Logoff, f)).confirms(f.sessionId));
    EXPECT_EQ(service->sessionCount(), 0u);
    // After logoff the session is gone, so a second logoff is an error.
    EXPECT_TRUE(parseKeyValueReply(ask(Operation::Logoff, f)).error);
    // The right command on an unknown script path still gets 404.
    EXPECT_EQ(service->handle("/srvcgi/other.php", "CMD=LOGIN").status, 404);
}

TEST_F(DirectoryServiceTest, AmpersandAndEqualsSplitTheServersFields) {
    // "a&b=c" and "x=y" reach the server unescaped: it sees UID=a, a field b=c, and PWD=x=y.
    RequestFields f;
    f.userId = "a&b=c";
    f.password = "x=y";
    f.sessionId = "{2}";
    // The logon is refused because the server looks up user "a", not "a&b".
    EXPECT_FALSE(parseKeyValueReply(ask(Operation::Logon, f)).confirms("{2}"));
    const auto form = dm::dirserver::parseForm(requestBody(Operation::Logon, f).value());
    EXPECT_EQ(form.at("UID"), "a");
    EXPECT_EQ(form.at("PWD"), "x=y");
    EXPECT_EQ(form.at("b"), "c");
}

TEST_F(DirectoryServiceTest, CommunitiesNeedTheSession) {
    RequestFields f;
    f.userId = "kim";
    f.sessionId = "{never}";
    // A session ID that never logged on gets an error reply, not an empty list.
    EXPECT_EQ(parseDirectoryReply(ask(Operation::Communities, f)).kind, ReplyKind::Error);

    f = loggedOn();
    DirectoryReply list = parseDirectoryReply(ask(Operation::Communities, f));
    ASSERT_EQ(list.kind, ReplyKind::Directory);
    ASSERT_EQ(list.communities.size(), 2u);
    EXPECT_EQ(list.communities[0].name, fromUtf8("영업 모임"));
    // Names are passed through as text; "../x" comes back unchanged.
    EXPECT_EQ(list.communities[1].name, "../x");

    f.community = list.communities[0].name;
    DirectoryReply one = parseDirectoryReply(ask(Operation::Community, f));
    ASSERT_EQ(one.communities.size(), 1u);
    ASSERT_EQ(one.communities[0].people.size(), 2u); // the unknown member is left out
    const DirectoryPerson& kim = one.communities[0].people[0];
    EXPECT_EQ(communityDisplayName(kim), fromUtf8("김철수[과장](A-영업팀)"));
    // The logon in loggedOn set this address and last-access time; the other member keeps the
    // address from the JSON.
    EXPECT_EQ(kim.address, "127.0.0.9"); // the address it logged on from
    EXPECT_FALSE(kim.lastAccess.empty());
    EXPECT_EQ(one.communities[0].people[1].address, "10.0.0.2");
}

TEST_F(DirectoryServiceTest, ChartAndSearch) {
    RequestFields f = loggedOn();
    DirectoryReply top = parseDirectoryReply(ask(Operation::Group, f));
    // With no group asked for, the reply is the top level: no parent, and the groups that have
    // none.
    EXPECT_FALSE(top.parentGroup);
    EXPECT_EQ(top.childGroups, (std::vector<std::string>{fromUtf8("본사")}));

    f.group = fromUtf8("본사");
    DirectoryReply hq = parseDirectoryReply(ask(Operation::Group, f));
    // Children come in the order the groups appear in the organisation.
    EXPECT_EQ(hq.childGroups, (std::vector<std::string>{fromUtf8("영업팀"), fromUtf8("개발팀")}));
    ASSERT_EQ(hq.people.size(), 1u);
    // Only users whose own group is the headquarters group are listed, not those of its subgroups.
    EXPECT_EQ(hq.people[0].id, "a&b");

    f.group = fromUtf8("개발팀");
    DirectoryReply dev = parseDirectoryReply(ask(Operation::Group, f));
    EXPECT_EQ(dev.parentGroup.value_or(""), fromUtf8("본사"));
    EXPECT_TRUE(dev.childGroups.empty());
    ASSERT_EQ(dev.people.size(), 1u);
    EXPECT_EQ(dev.people[0].name, fromUtf8("이영희"));
    f.group = "none";
    EXPECT_EQ(parseDirectoryReply(ask(Operation::Group, f)).kind, ReplyKind::Error);

    // Searches match substrings: part of a name finds the user.
    f.name = fromUtf8("영희");
    DirectoryReply byName = parseDirectoryReply(ask(Operation::FindName, f));
    ASSERT_EQ(byName.people.size(), 1u);
    EXPECT_EQ(byName.people[0].id, "lee");
    // The department search matches only the user whose department contains this substring.
    f.department = fromUtf8("영업");
    DirectoryReply byDept = parseDirectoryReply(ask(Operation::FindDepart, f));
    ASSERT_EQ(byDept.people.size(), 1u);
    EXPECT_EQ(byDept.people[0].id, "kim");
    f.name = "nobody";
    // No match yields an empty body, which the client reads as Empty rather than Error.
    EXPECT_EQ(parseDirectoryReply(ask(Operation::FindName, f)).kind, ReplyKind::Empty);
}

TEST(DirectoryOrganisation, SampleLoadsAndBadOnesAreRefused) {
    std::string json;
    ASSERT_TRUE(dm::readWholeFile(dm::test::sourceDir() / "tools/dirserver/sample/organisation.json", json));
    std::string error;
    auto sample = dm::dirserver::parseOrganisation(json, error);
    ASSERT_TRUE(sample) << error;
    EXPECT_GE(sample->users.size(), 200u);
    // Refused in turn: a top-level array, truncated JSON, a user without "id", and two users
    // sharing one ID; each has to set an error text.
    for (const char* bad : {"[]", "{", R"({"users":[{"name":"x"}]})", R"({"users":[{"id":"a"},{"id":"a"}]})"}) {
        error.clear();
        EXPECT_FALSE(dm::dirserver::parseOrganisation(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}
