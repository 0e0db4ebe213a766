// SPDX-License-Identifier: MIT
#include "shell/settingsui/extnetworkdialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/prompter.h"
#include "testsupport/qtapp.h"

using namespace dm::settingsui;
using dm::settings::Settings;

namespace {

// Each test gets a Qt application and a scripted prompter installed through ScopedPrompter, so
// message boxes raised by the dialog are recorded in scripted and answered from its queue. The
// member order matters: scope is built after scripted and destroyed before it.
class ExtNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { dm::test::qtApp(); }
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope{scripted};

    // Controls are found by object name, so these names must match the dialog's own; a missing
    // name returns null and the test then dereferences it.
    static QCheckBox* box(QDialog& d, const char* name) { return d.findChild<QCheckBox*>(name); }
    static QLineEdit* edit(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(name); }
    // Clicking the real Ok button runs the dialog's accept path with all its checks, rather than
    // calling accept() directly.
    static void clickOk(QDialog& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }
};

} // namespace

TEST_F(ExtNetworkTest, FieldsStartFromTheSettings) {
    Settings s;
    s.id = "kimcs";
    // srvMyId is emptied so the SrvMyID field has to fall back to the settings' id and show
    // "kimcs".
    s.srvMyId.clear();
    s.srvMyPwd = "pw";
    s.userPortNum = 9800;
    // The second argument is the built-in directory host, which appears when the stored server
    // address is empty.
    ExtNetworkDialog d(s, "dir.example.com");
    EXPECT_EQ(d.windowTitle(), "확장 네트워크 정보");
    EXPECT_EQ(edit(d, "ServerAddr")->text(), "dir.example.com"); // empty ServerAddr shows the built-in host
    EXPECT_EQ(edit(d, "SrvMyID")->text(), "kimcs");
    EXPECT_EQ(edit(d, "SrvMyPwd")->text(), "pw");
    EXPECT_EQ(edit(d, "SrvMyPwdConfirm")->text(), "pw");
    EXPECT_EQ(edit(d, "UserPortNum")->text(), "9800");
    EXPECT_EQ(edit(d, "UserPortNum")->maxLength(), 5);
    EXPECT_EQ(edit(d, "ServerAddr")->maxLength(), 128);
    EXPECT_EQ(edit(d, "SrvMyID")->maxLength(), 64);
    EXPECT_EQ(edit(d, "SrvMyPwd")->echoMode(), QLineEdit::Password);
}

TEST_F(ExtNetworkTest, EnablingFollowsTheNetworkAndPortSwitches) {
    Settings s;
    ExtNetworkDialog d(s, {});
    // portEnabled needs both switches on, and othersEnabled follows the network switch alone;
    // UserPort and CheckPing stay enabled in every case.
    struct Case { bool network, userPort, portEnabled, othersEnabled; };
    // The cases run one after another on the same dialog, so each one toggles away from the
    // previous state and exercises the enabling in both directions.
    for (Case c : {Case{true, true, true, true}, Case{true, false, false, true}, Case{false, true, false, false},
                   Case{false, false, false, false}}) {
        box(d, "UseNetwork")->setChecked(c.network);
        box(d, "UserPort")->setChecked(c.userPort);
        EXPECT_EQ(edit(d, "UserPortNum")->isEnabled(), c.portEnabled) << c.network << c.userPort;
        for (const char* name : {"OpForward", "ConvVirtToReal", "ServerUse", "ServerAutoLogon", "ServerUsrSrvName"})
            EXPECT_EQ(box(d, name)->isEnabled(), c.othersEnabled) << name;
        for (const char* name : {"OpForwardAddrList", "ServerAddr", "SrvMyID", "SrvMyPwd", "SrvMyPwdConfirm"})
            EXPECT_EQ(edit(d, name)->isEnabled(), c.othersEnabled) << name;
        EXPECT_TRUE(box(d, "UserPort")->isEnabled());
        EXPECT_TRUE(box(d, "CheckPing")->isEnabled());
    }
}

TEST_F(ExtNetworkTest, ForwardingWithoutAddressesKeepsTheDialogOpen) {
    Settings s;
    ExtNetworkDialog d(s, {});
    // The dialog is shown and activated so the focus check below can hold; a hidden window would
    // not take focus.
    d.show();
    d.activateWindow();
    QApplication::processEvents();
    box(d, "OpForward")->setChecked(true);
    edit(d, "SrvMyID")->setText("srv");
    // With forwarding on and an empty address list, Ok must raise exactly one message and refuse
    // to accept.
    clickOk(d);
    EXPECT_EQ(scripted.texts(), std::vector<std::string>{kNoForwardAddressMessage});
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(QApplication::focusWidget(), edit(d, "OpForwardAddrList"));
    EXPECT_NE(s.srvMyId, "srv"); // the server fields come after the check

    // Two semicolon-separated addresses satisfy the check, so the second Ok accepts, copies the
    // forwarding and server fields, and raises no further message.
    edit(d, "OpForwardAddrList")->setText("108.11.12.33;108.11.12.34");
    clickOk(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(s.opForward);
    EXPECT_EQ(s.opForwardAddrList, "108.11.12.33;108.11.12.34");
    EXPECT_EQ(s.srvMyId, "srv");
    EXPECT_EQ(scripted.texts().size(), 1u);
}

TEST_F(ExtNetworkTest, RestartQuestionWhenNetworkUseOrPortChanges) {
    struct Case {
        const char* what;
        bool network, userPort;
        const char* port;
        bool wasNetwork;
        dm::PromptAnswer answer;
        bool asked, restart;
    };
    // A question is expected when network use flips, or when the network stays on and the
    // custom-port switch or the port number differs from what was stored; the unchanged case shows
    // that 9710 is the stored port. With the network off before and after, port edits ask nothing.
    const Case cases[] = {
        {"network switched off, yes", false, false, "9710", true, dm::PromptAnswer::Yes, true, true},
        {"network switched on, no", true, false, "9710", false, dm::PromptAnswer::No, true, false},
        {"custom port on", true, true, "9710", true, dm::PromptAnswer::Yes, true, true},
        {"port number changed", true, false, "9800", true, dm::PromptAnswer::Yes, true, true},
        {"nothing changed", true, false, "9710", true, dm::PromptAnswer::Yes, false, false},
        {"port changed while off", false, true, "9800", false, dm::PromptAnswer::Yes, false, false},
    };
    for (const Case& c : cases) {
        Settings s;
        s.useNetwork = c.wasNetwork;
        ExtNetworkDialog d(s, {});
        box(d, "UseNetwork")->setChecked(c.network);
        box(d, "UserPort")->setChecked(c.userPort);
        edit(d, "UserPortNum")->setText(c.port);
        // Clearing here makes texts() count only this case's prompts.
        scripted.clear();
        scripted.queueAnswer(c.answer);
        clickOk(d);
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(scripted.texts().size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_EQ(scripted.prompts()[0].text, kNetworkChangedMessage);
            EXPECT_EQ(scripted.prompts()[0].buttons, dm::PromptButtons::YesNo);
        }
        // A No answer still accepts the dialog and saves the values; it only withholds the restart
        // request.
        EXPECT_EQ(d.restartRequested(), c.restart) << c.what;
        EXPECT_EQ(s.useNetwork, c.network) << c.what;
        EXPECT_EQ(s.userPort, c.userPort) << c.what;
        // The port text is parsed as unsigned, so "9800" is stored as 9800.
        EXPECT_EQ(s.userPortNum, QString(c.port).toUInt()) << c.what;
    }
}

TEST_F(ExtNetworkTest, NetworkOffTurnsTheServerOffAndLeavesTheRest) {
    Settings s;
    s.serverUse = true;
    s.srvMyId = "old";
    s.opForward = false;
    ExtNetworkDialog d(s, {});
    box(d, "UseNetwork")->setChecked(false);
    // Checking a disabled box from code still changes it, so this proves that Ok ignores
    // forwarding while the network is off.
    box(d, "OpForward")->setChecked(true); // disabled, and not taken
    edit(d, "SrvMyID")->setText("new");
    box(d, "CheckPing")->setChecked(false);
    clickOk(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(s.serverUse);
    EXPECT_FALSE(s.opForward);
    // The server fields are not copied while the network is off, yet serverUse is forced off, as
    // checked above.
    EXPECT_EQ(s.srvMyId, "old");
    EXPECT_FALSE(s.checkPing); // taken whatever the network
}

TEST_F(ExtNetworkTest, ServerFieldsAreTakenWithTheNetworkOn) {
    Settings s;
    ExtNetworkDialog d(s, "dir.example.com");
    box(d, "ServerUse")->setChecked(true);
    edit(d, "SrvMyPwd")->setText("secret");
    edit(d, "SrvMyPwdConfirm")->setText("different"); // not compared
    box(d, "ServerAutoLogon")->setChecked(false);
    box(d, "ServerUsrSrvName")->setChecked(true);
    box(d, "ConvVirtToReal")->setChecked(true);
    // Ok accepts without any prompt even though the confirmation box differs from the password.
    clickOk(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(s.serverUse);
    // The empty address field showed the built-in host, so Ok stores that host.
    EXPECT_EQ(s.serverAddr, "dir.example.com");
    EXPECT_EQ(s.srvMyPwd, "secret");
    EXPECT_FALSE(s.serverAutoLogon);
    EXPECT_TRUE(s.serverUsrSrvName);
    EXPECT_TRUE(s.convVirtToReal);
    EXPECT_TRUE(scripted.texts().empty());
}
