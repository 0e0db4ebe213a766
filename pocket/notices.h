// SPDX-License-Identifier: MIT
// pocketmemo on the session bus: it hears the handheld sync provider's start and end notices
// ("deskmemoActSyncUpdate", status 1 begins, 2 ended), announces "deskmemoCountChanged" to the
// Today item, and runs once per handheld. Without a session bus all of these are simply off.
#pragma once

#include <QObject>

namespace dm::pocket {

class PocketFrame;

// Calls `slot` (taking one uint, the status) of `receiver` for every notice of the handheld sync
// provider. False without a session bus.
bool listenForSyncNotices(QObject* receiver, const char* slot);
// Sends "deskmemoCountChanged". False without a session bus.
bool sendCountChanged();

// The running pocketmemo owns a bus name for the device root (qt::pocketServiceName), comes to
// the front when asked with Raise(), and saves the memo it shows when asked with Save(). A
// handheld's start notice waits until every program has handled it; the bus signal does not, so
// a sync provider that must see the memo saved calls Save() (it answers once the memo is
// written) before it looks at the memo folder.
class PocketInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantrel.deskmemo.Pocket")
public:
    explicit PocketInstance(PocketFrame* frame);

    enum class Claim { Claimed, AnotherRuns, NoBus };
    // Takes the name; when another pocketmemo holds it, that one is asked to come forward.
    Claim claim();

public slots:
    void Raise();
    // False when the memo could not be written.
    bool Save();

private:
    PocketFrame* m_frame;
};

} // namespace dm::pocket
