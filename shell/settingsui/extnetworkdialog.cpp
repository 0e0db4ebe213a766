// SPDX-License-Identifier: MIT
#include "shell/settingsui/extnetworkdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompter.h"
#include "platform/qt/dialogbuttons.h"
#include "shell/settingsui/controls.h"

namespace dm::settingsui {

// Each control starts from the current setting, but the server address falls back to the given
// host and the server ID to the user's own ID when the stored ones are empty; with network use on,
// OK writes these fallbacks back into the settings.
ExtNetworkDialog::ExtNetworkDialog(settings::Settings& s, const std::string& defaultDirectoryHost, QWidget* parent)
    : QDialog(parent), m_settings(s) {
    setWindowTitle(QString::fromUtf8("확장 네트워크 정보"));
    m_useNetwork = makeCheck("네트워크 기능을 사용합니다.  ", "UseNetwork", s.useNetwork, this);
    m_userPort = makeCheck("사용자 정의 PORT 사용 ", "UserPort", s.userPort, this);
    m_port = makeField(std::to_string(s.userPortNum), "UserPortNum", 5, this);
    // The validator limits typed text to integers 0 to 65535, which fits the five-character limit.
    // The text can still be empty, and toUInt in accept turns that into 0.
    m_port->setValidator(new QIntValidator(0, 65535, m_port));
    m_checkPing = makeCheck("메모 보내기 전에 PING으로 검사하기 ", "CheckPing", s.checkPing, this);
    m_opForward = makeCheck("받은 메모를 다음 주소로 전달 합니다. ", "OpForward", s.opForward, this);
    m_forwardList = makeField(s.opForwardAddrList, "OpForwardAddrList", 254, this);
    m_forwardNote = new QLabel(QString::fromUtf8("* 회람 메모는 지원하지 않습니다... "), this);
    m_convVirtToReal = makeCheck("수신 메모가 가상 IP를 사용하는 경우 실제 IP로 전환합니다.", "ConvVirtToReal", s.convVirtToReal, this);
    m_serverUse = makeCheck("zidi 서버에 접속합니다.", "ServerUse", s.serverUse, this);
    m_serverAddr = makeField(s.serverAddr.empty() ? defaultDirectoryHost : s.serverAddr, "ServerAddr", 128, this);
    m_srvId = makeField(s.srvMyId.empty() ? s.id : s.srvMyId, "SrvMyID", 64, this);
    m_srvPwd = makeField(s.srvMyPwd, "SrvMyPwd", 128, this);
    m_srvPwd->setEchoMode(QLineEdit::Password);
    m_srvPwdConfirm = makeField(s.srvMyPwd, "SrvMyPwdConfirm", 128, this); // starts equal; never compared
    m_srvPwdConfirm->setEchoMode(QLineEdit::Password);
    m_serverNote = new QLabel(QString::fromUtf8("* 공공장소에서 사용하는 경우 ID와 암호를 입력하지 마시기 바랍니다. "
                                                "내용이 없는 경우 다시 물어봅니다."),
                              this);
    // m_serverNote is held as a plain QWidget, so the cast is needed to reach QLabel's word wrap.
    static_cast<QLabel*>(m_serverNote)->setWordWrap(true);
    m_autoLogon = makeCheck("프로그램 시작할때 자동 접속   ", "ServerAutoLogon", s.serverAutoLogon, this);
    m_usrSrvName = makeCheck("서버의 ID와 이름으로 메모 보내기", "ServerUsrSrvName", s.serverUsrSrvName, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_useNetwork);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_userPort);
    portRow->addWidget(m_port);
    layout->addLayout(portRow);
    layout->addWidget(m_checkPing);
    layout->addWidget(m_opForward);
    layout->addWidget(m_forwardList);
    layout->addWidget(m_forwardNote);
    layout->addWidget(m_convVirtToReal);
    auto* server = new QGroupBox(this);
    auto* form = new QFormLayout(server);
    form->addRow(m_serverUse);
    form->addRow(QString::fromUtf8("서버 주소 : "), m_serverAddr);
    form->addRow(QString::fromUtf8("ID : "), m_srvId);
    form->addRow(QString::fromUtf8("암호 : "), m_srvPwd);
    form->addRow(QString::fromUtf8("암호 확인 : "), m_srvPwdConfirm);
    form->addRow(m_serverNote);
    form->addRow(m_autoLogon);
    form->addRow(m_usrSrvName);
    layout->addWidget(server);
    layout->addWidget(qt::okCancelButtons(this));

    // Only these two boxes drive the enabling. The direct call after the connects sets the
    // starting state from the loaded values.
    connect(m_useNetwork, &QCheckBox::toggled, this, &ExtNetworkDialog::updateEnabling);
    connect(m_userPort, &QCheckBox::toggled, this, &ExtNetworkDialog::updateEnabling);
    updateEnabling();
}

// The port field needs both network use and the custom-port box. The other listed controls follow
// network use alone, while the network, custom-port and ping boxes themselves stay enabled.
void ExtNetworkDialog::updateEnabling() {
    const bool network = m_useNetwork->isChecked();
    m_port->setEnabled(network && m_userPort->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(m_opForward), static_cast<QWidget*>(m_forwardList), m_forwardNote,
                       static_cast<QWidget*>(m_convVirtToReal), static_cast<QWidget*>(m_serverUse),
                       static_cast<QWidget*>(m_serverAddr), static_cast<QWidget*>(m_srvId), static_cast<QWidget*>(m_srvPwd),
                       static_cast<QWidget*>(m_srvPwdConfirm), m_serverNote, static_cast<QWidget*>(m_autoLogon),
                       static_cast<QWidget*>(m_usrSrvName)})
        w->setEnabled(network);
}

void ExtNetworkDialog::accept() {
    settings::Settings& s = m_settings;
    const bool useNetwork = m_useNetwork->isChecked();
    const bool userPort = m_userPort->isChecked();
    const uint32_t portNum = m_port->text().toUInt();

    // The restart question comes only when network use flips, or when it stays on and the
    // custom-port choice or number differs. For example, network on with port 0 changed to 5000
    // asks, while port edits with network off do not. Answering No still keeps the new network-use
    // value.
    if (useNetwork != s.useNetwork || (useNetwork && (userPort != s.userPort || portNum != s.userPortNum))) {
        s.useNetwork = useNetwork;
        PromptAnswer a = prompter().ask({kNetworkChangedMessage, {}, PromptIcon::Question, PromptButtons::YesNo});
        if (a == PromptAnswer::Yes) m_restart = true;
    }
    // Port and ping values are stored whether or not network use is on, so they are kept while the
    // network is off.
    s.userPort = userPort;
    s.userPortNum = portNum;
    s.checkPing = m_checkPing->isChecked();

    if (useNetwork) {
        s.opForward = m_opForward->isChecked();
        s.opForwardAddrList = fieldText(m_forwardList);
        s.convVirtToReal = m_convVirtToReal->isChecked();
        // Returning without QDialog::accept keeps the dialog open with focus on the list. Values
        // already written above stay in the settings object.
        if (s.opForward && s.opForwardAddrList.empty()) {
            showMessage(kNoForwardAddressMessage, PromptIcon::Warning);
            m_forwardList->setFocus();
            return;
        }
        s.serverUse = m_serverUse->isChecked();
        s.serverAddr = fieldText(m_serverAddr);
        s.srvMyId = fieldText(m_srvId);
        // The password is taken untrimmed, unlike the other fields, so leading and trailing spaces
        // are kept.
        s.srvMyPwd = m_srvPwd->text().toStdString();
        s.serverAutoLogon = m_autoLogon->isChecked();
        s.serverUsrSrvName = m_usrSrvName->isChecked();
    } else {
        s.serverUse = false;
    }
    QDialog::accept();
}

} // namespace dm::settingsui
