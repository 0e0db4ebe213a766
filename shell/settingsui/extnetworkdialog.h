// SPDX-License-Identifier: MIT
// "확장 네트워크 정보": network use, port, ping check, forwarding and the directory server.
// OK takes the fields into the settings in the order the program relies on; asking to restart
// when network use or the port changed, and refusing an empty forwarding list.
#pragma once

#include <QDialog>

#include "shell/settings/settings.h"

class QCheckBox;
class QLineEdit;

namespace dm::settingsui {

inline constexpr const char* kNetworkChangedMessage = // message 5110
    "네트워크 사용이 변경되었습니다. \n\n네트워크 사용에 대한 옵션을 적용하기 위해서는\ndeskmemo를 종료하고 다시 실행해야 합니다.\n\n"
    "확인하고 설정대화상자에서 다시 확인 하시면 재시작 합니다.";
inline constexpr const char* kNoForwardAddressMessage = // message 5112
    "받은 메모에 대한 전달 주소가 없습니다.\n주소 형식은 IP 주소 형식을 따릅니다.\n여러군데를 지정할 경우 ; 로 분리합니다.\n\n"
    "예) 108.11.12.33;108.11.12.34;108.11.12.35";

class ExtNetworkDialog : public QDialog {
    Q_OBJECT
public:
    // Edits `settings` in place on OK; `defaultDirectoryHost` fills an empty server address.
    ExtNetworkDialog(settings::Settings& settings, const std::string& defaultDirectoryHost, QWidget* parent = nullptr);
    bool restartRequested() const { return m_restart; }
    void accept() override;

private:
    void updateEnabling();

    settings::Settings& m_settings;
    bool m_restart = false;
    QCheckBox *m_useNetwork, *m_userPort, *m_checkPing, *m_opForward, *m_convVirtToReal, *m_serverUse, *m_autoLogon,
        *m_usrSrvName;
    QLineEdit *m_port, *m_forwardList, *m_serverAddr, *m_srvId, *m_srvPwd, *m_srvPwdConfirm;
    QWidget* m_forwardNote;
    QWidget* m_serverNote;
};

} // namespace dm::settingsui
