// SPDX-License-Identifier: MIT
// The product update check at start-up, a feature of its own. It runs from the event loop once
// every feature has started (the tray icon is up and the memos are shown), so start-up never waits
// for the update server; while it waits for the server the program goes on handling its events,
// and a server that does not answer ends the check quietly. When the server offers a newer
// version the user is asked (message 170); on Yes the updater is started and the program ends so
// that the updater can replace it.
#pragma once

#include "shell/features/feature.h"

#include <QObject>

#include <string>

namespace dm {
class Prompter;
}
namespace dm::reg {
class Store;
}

namespace dm::app {

class ProgramControl;

inline constexpr const char* kUpdateProduct = "DESKMEMO";
// Message 170.
// The product is named by its display name here, as everywhere the user sees it.
inline constexpr const char* kUpdateQuestion = "deskmemo가 업데이트 되었습니다. 지금 업데이트 하시겠습니까?";

class UpdateCheck : public QObject, public Feature {
    Q_OBJECT
public:
    // `registry`, `program` and `prompter` must outlive the check; the prompter is handed to the
    // update library for its own questions while the check exists, and the one before it comes
    // back afterwards.
    UpdateCheck(reg::Store& registry, ProgramControl& program, Prompter& prompter, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // Feature: the check from the event loop, after what start-up is doing now.
    void start() override;
    // The check itself; true when the updater was started and the program should end.
    bool run();

signals:
    // The updater runs; the program is ending (exitProgram) as this is emitted.
    void updaterStarted();

private:
    reg::Store& m_registry;
    ProgramControl& m_program;
    Prompter* m_previousPrompter;
};

} // namespace dm::app
