// SPDX-License-Identifier: MIT
// The tray's server items on the directory server of the tests: stored or asked credentials,
// the download after the logon, the disconnect question, failures through the prompter.
#include "directory/client/ui/directorycontroller.h"

#include "directory/client/autotests/testserver.h"
#include "directory/client/communityfiles.h"
#include "directory/client/messages.h"
#include "directory/client/ui/logondialog.h"
#include "platform/prompter.h"
#include "support/cprogressdlg.h"
#include "testsupport/eventloop.h"
#include "testsupport/tempdir.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dm::dirclient;

namespace {

// Fixture for the controller tests. Each test gets a scripted prompter installed for its lifetime,
// a fresh test server, a temporary data folder and a controller whose modal dialogs go through
// answerDialog instead of being shown.
class DirectoryControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host check passes here so that the logon reaches the loopback test server; one test
        // swaps in a failing check later.
        controller.client().setHostCheck([](const std::string&) { return true; });
        settings.serverUse = true;
        settings.autoLogon = true;
        settings.serverAddress = server.host().toStdString();
        settings.storedId = "kim";
        settings.storedPassword = "pw1";
        settings.ownAddress = "127.0.0.7";
        settings.dataFolder = data.path();
        // Tests that change settings later call setSettings again before acting, since the fields
        // above are only handed over at this point.
        controller.setSettings(settings);
        // Every dialog the controller would run is counted. With no answerDialog set, the result
        // is Rejected, which plays the user cancelling.
        controller.setDialogRunner([this](QDialog& dialog) {
            ++dialogs;
            return answerDialog ? answerDialog(dialog) : int(QDialog::Rejected);
        });
    }
    // Polls until no request is in flight and the progress dialog is gone, giving up after 15000.
    // It returns false on timeout, so the tests ASSERT on it rather than reading a half-finished
    // state.
    bool idle() {
        return dm::test::spinUntil([&] { return !controller.client().isBusy() && !controller.progressDialog(); },
                                   15000);
    }

    dm::ScriptedPrompter prompter;
    // Declared after prompter because it takes it by reference; members are destroyed in reverse
    // order, so the scope ends before the prompter goes.
    dm::ScopedPrompter scoped{prompter};
    dm::test::DirectoryTestServer server;
    dm::test::TempDir data;
    // Declared after server and data, so the controller is destroyed before the server it talks to
    // and the folder it writes into.
    DirectoryController controller;
    ServerSettings settings;
    // Empty means every dialog is rejected.
    std::function<int(QDialog&)> answerDialog;
    int dialogs = 0;
};

} // namespace

TEST_F(DirectoryControllerTest, StartUpLogsOnAndDownloads) {
    QSignalSpy loggedOn(&controller, &DirectoryController::loggedOnChanged);
    QSignalSpy name(&controller, &DirectoryController::serverNameReported);
    QSignalSpy communities(&controller, &DirectoryController::communitiesChanged);
    controller.startUpLogon();
    ASSERT_TRUE(controller.progressDialog()); // shown at once, while the host is checked
    ASSERT_TRUE(idle());
    EXPECT_TRUE(controller.isLoggedOn());
    EXPECT_EQ(dialogs, 0); // stored credentials ask nothing
    ASSERT_EQ(loggedOn.count(), 1);
    EXPECT_TRUE(loggedOn[0][0].toBool());
    ASSERT_EQ(name.count(), 1);
    EXPECT_EQ(name[0][0].toString(), QStringLiteral("김철수"));
    EXPECT_EQ(communities.count(), 1);
    // The organisation's community "../x" becomes "_._x": the '/' turns into '_', then the leading
    // '.' does too, so the file stays in the data folder. It sorts first in byte order.
    EXPECT_EQ(listCommunityFiles(data.path()), (std::vector<std::string>{"_._x", "영업 모임"}));
    EXPECT_TRUE(prompter.prompts().empty());

    // The toggle asks first; "no" keeps the session, "yes" ends it.
    prompter.queueAnswer(dm::PromptAnswer::No);
    // The queued No answers the first disconnect question. The second toggle has nothing queued,
    // and the session still ends.
    controller.toggleConnection();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(controller.isLoggedOn());
    controller.toggleConnection();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller.isLoggedOn());
    // Both toggles asked the same question before acting.
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{text::kAskDisconnect, text::kAskDisconnect}));
    EXPECT_FALSE(loggedOn.back()[0].toBool());
}

TEST_F(DirectoryControllerTest, LogonDialogWithoutStoredPassword) {
    settings.storedPassword.clear();
    controller.setSettings(settings);
    // Cancelled: nothing goes to the server.
    controller.toggleConnection();
    EXPECT_EQ(dialogs, 1);
    // A short spin gives a stray request time to reach the server before the empty-bodies check.
    dm::test::spin(100);
    EXPECT_TRUE(server.bodies().empty());

    QString title, shownId;
    int maxLength = 0;
    // Records what the dialog showed on opening, then types the password and accepts.
    answerDialog = [&](QDialog& dialog) {
        auto& logon = dynamic_cast<LogonDialog&>(dialog);
        title = logon.windowTitle();
        shownId = logon.idEdit()->text();
        maxLength = logon.passwordEdit()->maxLength();
        logon.passwordEdit()->setText(QStringLiteral("pw1"));
        logon.accept();
        return logon.result();
    };
    controller.toggleConnection();
    ASSERT_TRUE(idle());
    EXPECT_EQ(title, QStringLiteral("서버 Logon"));
    EXPECT_EQ(shownId, QStringLiteral("kim"));
    // The password field holds at most 32 characters.
    EXPECT_EQ(maxLength, 32);
    EXPECT_TRUE(controller.isLoggedOn());
}

TEST_F(DirectoryControllerTest, FailuresAreShownAndOffMeansOff) {
    settings.storedPassword = "wrong";
    controller.setSettings(settings);
    controller.toggleConnection();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(controller.isLoggedOn());
    ASSERT_EQ(prompter.prompts().size(), 1u);
    // A wrong stored password gives exactly one prompt, which carries the logon failure text.
    EXPECT_NE(prompter.prompts()[0].text.find("서버에 Login 하지 못했습니다."), std::string::npos);

    // A host that fails the check is reported with the host-down text instead of a request.
    controller.client().setHostCheck([](const std::string&) { return false; });
    controller.toggleConnection();
    ASSERT_TRUE(idle());
    EXPECT_EQ(prompter.texts().back(), text::kHostDown);

    prompter.clear();
    // With serverUse off, none of the three entry points shows progress or asks anything.
    settings.serverUse = false;
    controller.setSettings(settings);
    controller.startUpLogon();
    controller.toggleConnection();
    controller.refreshCommunities();
    dm::test::spin(100);
    EXPECT_FALSE(controller.progressDialog());
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(DirectoryControllerTest, UnauthorisedAsksThroughTheLogonDialog) {
    // Answers 401 to any request without the expected credentials; returning false lets the real
    // service answer the rest.
    server.script([](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Authorization") == "Basic b2ZmaWNlOnNlY3JldA==") return false; // office:secret
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"directory\"");
        return true;
    });
    answerDialog = [](QDialog& dialog) {
        auto& logon = dynamic_cast<LogonDialog&>(dialog);
        logon.idEdit()->setText(QStringLiteral("office"));
        logon.passwordEdit()->setText(QStringLiteral("secret"));
        logon.accept();
        return logon.result();
    };
    controller.toggleConnection();
    ASSERT_TRUE(idle());
    // A single dialog was enough: after the 401, the credentials typed into the logon dialog got
    // the session through.
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(controller.isLoggedOn());
}

int main(int argc, char** argv) {
    // Widgets in the tests need a QApplication, so it exists before any test runs.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
