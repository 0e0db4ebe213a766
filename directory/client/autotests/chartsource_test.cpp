// SPDX-License-Identifier: MIT
// The organisation-chart recipient dialog on the directory server of the tests: groups opened
// by double clicks, people chosen with their addresses, searches, nothing sent before a logon or
// to a host that does not answer, and a server that does not answer never holding the dialog.
#include "directory/client/ui/chartsource.h"

#include "directory/client/autotests/testserver.h"
#include "directory/client/messages.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "testsupport/eventloop.h"
#include "testsupport/tempdir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace dm::dirclient;
using dm::picker::PickerKind;
using dm::picker::RecipientDialog;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class ChartPickerTest : public ::testing::Test {
protected:
    void SetUp() override { client.setHostCheck([this](const std::string&) { return hostAnswers.load(); }); }
    bool logOn() {
        client.logon("kim", "pw1");
        return dm::test::spinUntil([&] { return !client.isBusy(); }, 15000) && client.isLoggedOn();
    }
    std::unique_ptr<RecipientDialog> open() {
        dm::picker::PickerContext context;
        context.orgChartSource = [this] { return std::make_unique<ChartSource>(client); };
        auto d = std::make_unique<RecipientDialog>(PickerKind::OrgChartRecipients, std::move(context));
        d->show();
        return d;
    }
    static bool settle(RecipientDialog& d) {
        return dm::test::spinUntil([&] { return !d.currentSource()->busy(); }, 15000);
    }
    static QStringList column(const RecipientDialog& d, int c) {
        QStringList texts;
        for (int i = 0; i < d.sourceList()->topLevelItemCount(); ++i)
            texts << d.sourceList()->topLevelItem(i)->text(c);
        return texts;
    }
    static void doubleClick(RecipientDialog& d, int row) {
        QTreeWidgetItem* item = d.sourceList()->topLevelItem(row);
        ASSERT_TRUE(item);
        const QPoint at = d.sourceList()->visualItemRect(item).center();
        QTest::mouseClick(d.sourceList()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(d.sourceList()->viewport(), Qt::LeftButton, {}, at);
    }

    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scoped{prompter};
    dm::test::DirectoryTestServer server;
    dm::test::TempDir data;
    std::atomic<bool> hostAnswers{true};
    DirectoryClient client{ClientConfig{server.host(), "127.0.0.8", data.path()}};
};

} // namespace

TEST_F(ChartPickerTest, NothingIsSentBeforeALogon) {
    auto d = open();
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(d->statusText(), q(text::kPleaseLogOn));
    d->searchBox()->setText(q("김"));
    d->search(dm::picker::RecipientSource::SearchBy::Name);
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(d->statusText(), q(text::kPleaseLogOn));
    EXPECT_EQ(d->sourceList()->topLevelItemCount(), 0);
    EXPECT_TRUE(server.bodies().empty());
}

TEST_F(ChartPickerTest, GroupsOpenByDoubleClickAndPeopleAreChosen) {
    ASSERT_TRUE(logOn());
    auto d = open();
    EXPECT_EQ(d->windowTitle(), q("받을 사람 지정-조직도"));
    EXPECT_EQ(d->sourceBox()->currentText(), q("조직도"));
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(column(*d, 0), QStringList{q("<본사>")});
    EXPECT_EQ(d->statusText(), q(text::kChartReceived));

    doubleClick(*d, 0);
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(column(*d, 0), (QStringList{q("<영업팀>"), q("이영희")}));
    doubleClick(*d, 0);
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(column(*d, 0), (QStringList{q("[본사]"), q("김철수 [과장]"), q("박민수")}));
    EXPECT_EQ(d->sourceList()->headerItem()->text(1), q("부서"));
    EXPECT_EQ(column(*d, 1), (QStringList{"", q("영업팀"), q("영업팀")}));
    // kim logged on from this desktop: the server now gives its address.
    EXPECT_EQ(d->sourceList()->topLevelItem(1)->text(2), QStringLiteral("127.0.0.8"));

    // A person's double click chooses the person under the name, not the shown text; the
    // parent row is never chosen, and the name box finds people by their name.
    doubleClick(*d, 2);
    d->sourceList()->topLevelItem(0)->setSelected(true);
    d->addSelected();
    d->nameBox()->setText(q("김철수"));
    QTest::keyClick(d->nameBox(), Qt::Key_Return);
    ASSERT_EQ(d->chosen().size(), 2u);
    EXPECT_EQ(d->chosen()[0], (dm::picker::ChosenEntry{dm::cp949::fromUtf8("박민수"), "park", "10.0.0.3", ""}));
    EXPECT_EQ(d->chosen()[1].name, dm::cp949::fromUtf8("김철수"));

    doubleClick(*d, 0); // "[본사]"
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(column(*d, 0), (QStringList{q("<영업팀>"), q("이영희")}));
    EXPECT_EQ(d->chosen().size(), 2u); // the chosen list stays across groups

    d->button(q("보내기(&S)"))->click();
    EXPECT_EQ(d->pickerResult(), dm::picker::PickerResult::Send);
}

TEST_F(ChartPickerTest, SearchByNameAndDepartment) {
    ASSERT_TRUE(logOn());
    auto d = open();
    ASSERT_TRUE(settle(*d));
    const size_t sent = server.bodies().size();
    d->button(q("이름 찾기(&F)"))->click(); // an empty field sends nothing
    EXPECT_FALSE(d->currentSource()->busy());
    EXPECT_EQ(server.bodies().size(), sent);

    d->searchBox()->setText(q("영업"));
    d->button(q("부서 찾기(&G)"))->click();
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(column(*d, 0), (QStringList{q("김철수 [과장]"), q("박민수")}));
    EXPECT_EQ(d->statusText(), q(text::kSearchReceived));

    d->searchBox()->setText(q("영희"));
    QTest::keyClick(d->searchBox(), Qt::Key_Return); // Enter searches by name, sends no memo
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(column(*d, 0), QStringList{q("이영희")});
    EXPECT_TRUE(d->isVisible());

    d->searchBox()->setText(q("아무도"));
    d->search(dm::picker::RecipientSource::SearchBy::Name);
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(d->sourceList()->topLevelItemCount(), 0);
    EXPECT_EQ(d->statusText(), q(text::kNoMatch));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{text::kNoResults});
}

TEST_F(ChartPickerTest, HostThatDoesNotAnswerGetsNoRequest) {
    ASSERT_TRUE(logOn());
    const size_t sent = server.bodies().size();
    hostAnswers = false;
    auto d = open();
    ASSERT_TRUE(settle(*d));
    d->searchBox()->setText(q("김"));
    d->search(dm::picker::RecipientSource::SearchBy::Name);
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(server.bodies().size(), sent);
    EXPECT_EQ(d->statusText(), q(text::kHostDown));
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{text::kHostDown, text::kHostDown}));
}

TEST_F(ChartPickerTest, SilentServerIsAbandonedAndFreesTheClient) {
    ASSERT_TRUE(logOn());
    server.script([&](const httplib::Request&, httplib::Response&) {
        server.hold();
        return false;
    });
    auto d = open();
    // The request is under way; the event loop runs and the dialog can stop it.
    ASSERT_TRUE(dm::test::spinUntil([&] { return d->button(q("중지"))->isVisible(); }, 5000));
    ASSERT_TRUE(client.isBusy());
    d->button(q("중지"))->click();
    EXPECT_FALSE(d->currentSource()->busy());
    ASSERT_TRUE(dm::test::spinUntil([&] { return !client.isBusy(); }, 15000));
    EXPECT_TRUE(prompter.texts().empty()); // stopped by the user: nothing to tell
    EXPECT_FALSE(d->button(q("중지"))->isVisible());

    // Closing the dialog with a request under way frees the client for other operations.
    d->button(q("조직도 처음(&T)"))->click();
    ASSERT_TRUE(dm::test::spinUntil([&] { return client.isBusy(); }, 5000));
    d.reset();
    ASSERT_TRUE(dm::test::spinUntil([&] { return !client.isBusy(); }, 15000));
    server.release();
}

TEST_F(ChartPickerTest, RequestMadeWhileTheClientIsBusyGoesOutAfterwards) {
    ASSERT_TRUE(logOn());
    auto d = open();
    ASSERT_TRUE(settle(*d));
    ASSERT_TRUE(client.downloadCommunities());
    d->searchBox()->setText(q("박"));
    d->search(dm::picker::RecipientSource::SearchBy::Name);
    EXPECT_TRUE(d->currentSource()->busy());
    ASSERT_TRUE(settle(*d));
    EXPECT_EQ(column(*d, 0), QStringList{q("박민수")});
}
