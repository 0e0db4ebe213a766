// SPDX-License-Identifier: MIT
// The organisation-chart list on the directory server of the tests: groups opened by double
// clicks, people chosen, searches, and nothing sent before a logon.
#include "directory/client/ui/chartbrowser.h"

#include "directory/client/autotests/testserver.h"
#include "directory/client/messages.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "testsupport/eventloop.h"
#include "testsupport/tempdir.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace dm::dirclient;

namespace {

// One browser over one client of the test server; each test starts logged off.
class ChartBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every host passes the check, so requests go to the loopback server of the test.
        client.setHostCheck([](const std::string&) { return true; });
        browser.resize(600, 400);
        browser.show();
    }
    // Waits up to 15 s for the logon to end; only a finished logon that left the client logged on
    // counts.
    bool logOn() {
        client.logon("kim", "pw1");
        return dm::test::spinUntil([&] { return !client.isBusy(); }, 15000) && client.isLoggedOn();
    }
    // True once the browser has its answer, or false after 15 s with the request still out.
    bool settle() {
        return dm::test::spinUntil([&] { return !browser.waiting(); }, 15000);
    }
    QStringList shownTexts() const {
        QStringList texts;
        for (int i = 0; i < browser.list()->topLevelItemCount(); ++i)
            texts << browser.list()->topLevelItem(i)->text(0);
        return texts;
    }
    // A single click comes before the double click, as with a real mouse; the selection that click
    // leaves is counted later by selectedPeople().
    void doubleClick(int row) {
        QTreeWidgetItem* item = browser.list()->topLevelItem(row);
        ASSERT_TRUE(item);
        const QPoint at = browser.list()->visualItemRect(item).center();
        QTest::mouseClick(browser.list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(browser.list()->viewport(), Qt::LeftButton, {}, at);
    }

    // Messages the browser would show in a box are recorded here instead; the search test reads
    // them back with prompter.texts().
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scoped{prompter};
    dm::test::DirectoryTestServer server;
    dm::test::TempDir data;
    // The server and the data folder are declared first because the client's config is built from
    // them. The browser comes last as it holds the client, so it is also destroyed first.
    DirectoryClient client{ClientConfig{server.host(), "127.0.0.8", data.path()}};
    ChartBrowser browser{client};
};

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// With no logon, both a group request and a name search only set the status text; the short spin
// gives any request time to reach the server, which must still have no bodies.
TEST_F(ChartBrowserTest, NothingIsSentBeforeALogon) {
    browser.showGroup("");
    browser.searchField()->setText(q("김"));
    browser.searchByName();
    EXPECT_EQ(browser.statusText(), q(text::kPleaseLogOn));
    EXPECT_FALSE(browser.waiting());
    dm::test::spin(50);
    EXPECT_TRUE(server.bodies().empty());
}

// The root shows one group; opening it lists its subgroup and a person, and opening the subgroup
// lists a "[parent]" row first, then its people.
TEST_F(ChartBrowserTest, GroupsOpenByDoubleClick) {
    ASSERT_TRUE(logOn());
    browser.showGroup("");
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownTexts(), QStringList{q("<본사>")});
    EXPECT_EQ(browser.statusText(), q(text::kChartReceived));

    doubleClick(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownTexts(), (QStringList{q("<영업팀>"), q("이영희")}));
    doubleClick(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownTexts(), (QStringList{q("[본사]"), q("김철수 [과장]"), q("박민수")}));
    // kim logged on from this desktop: the server now gives its address.
    EXPECT_EQ(browser.list()->topLevelItem(1)->text(2), QStringLiteral("127.0.0.8"));

    QSignalSpy chosen(&browser, &ChartBrowser::personActivated);
    doubleClick(2);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].value<DirectoryPerson>().id, "park");
    browser.list()->topLevelItem(1)->setSelected(true);
    ASSERT_EQ(browser.selectedPeople().size(), 2u); // park from the click, kim now
    // Row 0 is now the "[본사]" parent row, so its double click goes back up to the 본사 listing.
    doubleClick(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownTexts(), (QStringList{q("<영업팀>"), q("이영희")}));
}

// An empty search field starts no request, so waiting() stays false right away.
TEST_F(ChartBrowserTest, SearchByNameAndDepartment) {
    ASSERT_TRUE(logOn());
    browser.searchByName(); // an empty field sends nothing
    EXPECT_FALSE(browser.waiting());
    browser.searchField()->setText(q("영업"));
    browser.searchByDepartment();
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownTexts(), (QStringList{q("김철수 [과장]"), q("박민수")}));
    EXPECT_EQ(browser.statusText(), q(text::kSearchReceived));

    browser.searchField()->setText(q("영희"));
    QTest::keyClick(browser.searchField(), Qt::Key_Return); // Enter searches by name
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownTexts(), QStringList{q("이영희")});

    // A search with no match empties the list, sets the no-match status and prompts the no-results
    // text exactly once.
    browser.searchField()->setText(q("아무도"));
    browser.searchByName();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(browser.statusText(), q(text::kNoMatch));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{text::kNoResults});
}
