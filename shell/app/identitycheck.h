// SPDX-License-Identifier: MIT
// The identity check, run from the event loop once start-up is done: with a user name and ID the
// program goes on the network (when it is available and wanted) and checks the own address-book
// entry silently; without them the host name becomes both, networking stays off for this run,
// and a first memo is made when none is open.
#pragma once

#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"

#include <QObject>

namespace dm::app {

class AddressBookFeature;
class CommandRouter;
class MemoDesk;
class UserSettings;

class IdentityCheck : public QObject, public Feature {
    Q_OBJECT
public:
    IdentityCheck(const ProgramContext& context, UserSettings& settings, AddressBookFeature& addressBook,
                  const MemoDesk& desk, CommandRouter& commands);

    void check();
    // Whether this run is on the network (false until the check ran).
    bool networking() const { return m_networking; }

    void start() override; // the check, from the event loop

signals:
    void checked(bool networking);

private:
    const ProgramContext& m_context;
    UserSettings& m_settings;
    AddressBookFeature& m_addressBook;
    const MemoDesk& m_desk;
    CommandRouter& m_commands;
    bool m_networking = false;
};

} // namespace dm::app
