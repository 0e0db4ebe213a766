// SPDX-License-Identifier: MIT
// "사용자 상태 확인(&I)..." of the tray menu: opens the status check over the persons of the
// current address-book folder. The directory server's book cannot be checked (the user is told
// so), and a book that cannot be read is told with message 5015. One window at a time; asking
// again brings it forward. It goes with the program.
//
// Commands it carries out: UserStatus.
#pragma once

#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"
#include "shell/statuscheck/statuscheckdialog.h"

#include <QPointer>

namespace dm::app {

class CommandRouter;

inline constexpr const char* kServerBookNotChecked = "서버주소록은 검사를 아직 지원하지 않습니니다.";

class StatusCheckFeature : public Feature {
public:
    // `context` and `values` must outlive the feature.
    StatusCheckFeature(const ProgramContext& context, const settings::Settings& values, CommandRouter& commands);
    ~StatusCheckFeature() override;

    // Opens the window (or brings it forward); null when it did not open.
    statuscheck::StatusCheckDialog* open();
    statuscheck::StatusCheckDialog* dialog() const { return m_dialog; }
    // Tests ping in place of the network's echo.
    void setPinger(statuscheck::Pinger ping) { m_ping = std::move(ping); }

    void stop(std::vector<std::string>& failures) override;

private:
    const ProgramContext& m_context;
    const settings::Settings& m_values;
    statuscheck::Pinger m_ping = statuscheck::icmpPinger();
    QPointer<statuscheck::StatusCheckDialog> m_dialog;
};

} // namespace dm::app
