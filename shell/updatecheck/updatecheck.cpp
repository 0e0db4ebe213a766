// SPDX-License-Identifier: MIT
#include "shell/updatecheck/updatecheck.h"

#include "platform/prompter.h"
#include "platform/registry.h"
#include "shell/features/programcontrol.h"
#include "update/velupdate.h"

#include <QTimer>

namespace dm::app {

UpdateCheck::UpdateCheck(reg::Store& registry, ProgramControl& program, Prompter& prompter, QObject* parent)
    : QObject(parent), m_registry(registry), m_program(program), m_previousPrompter(update::usePrompter(&prompter)) {}

UpdateCheck::~UpdateCheck() { update::usePrompter(m_previousPrompter); }

void UpdateCheck::start() {
    QTimer::singleShot(0, this, [this] {
        if (m_program.shuttingDown() || !run()) return;
        emit updaterStarted();
        m_program.exitProgram(ExitCause::User);
    });
}

bool UpdateCheck::run() {
    // Windows desktops set 10 days at every start, which undoes the interval chosen on the
    // settings page; here 10 days is only the first value of a user who never chose one.
    const bool intervalChosen =
        m_registry.get(reg::Hive::CurrentUser, update::productKeyPath(kUpdateProduct), "Interval").has_value();
    CVelUpdate2Host host;
    if (!host.InitUpdate(kUpdateProduct, 0)) return false;
    if (!intervalChosen) host.SetNextCheckInterval(10);
    if (host.InitUpdate(kUpdateProduct, 1) != 1 || !host.CheckUpdate()) return false;
    if (!askYesNo(kUpdateQuestion)) return false;
    return host.UpdateProduct() != 0;
}

} // namespace dm::app
