// SPDX-License-Identifier: MIT
// The desktop program's start-up: data folders and the single-instance lock, the command line,
// the settings, the main frame with its tray icon and memos, the bus service, and the signals
// that end the program. main() and the tests drive the same object.
#pragma once

#include "platform/registry.h"
#include "shell/app/instancelock.h"
#include "shell/app/soundevents.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dm::qt {
class QtPrompter;
}

namespace dm::app {

class InstanceService;
class MainFrame;
class PeerService;
class TerminationSignals;

class Program {
public:
    struct Options {
        bool installPrompter = true; // message boxes; tests install a scripted prompter instead
        bool handleSignals = true;   // SIGTERM/SIGINT/SIGHUP end the program as its exit command
        bool endEventLoop = true;    // the program's end ends the application's event loop
        std::unique_ptr<SoundBackend> sound;  // default: Qt Multimedia
    };
    enum class Outcome {
        Running,       // the main frame is up; run the event loop
        AnotherRuns,   // another instance has this data folder: it was told, end quietly (0)
        Ended,         // asked to end while starting (a quit request during the first notice) (0)
        Failed,        // the data folder cannot be used or another user runs it; the user was told (exit code 1)
    };

    Program();
    ~Program();

    // `args` are the arguments after the program name; `programPath` is the executable.
    Outcome start(const std::vector<std::string>& args, const std::filesystem::path& programPath, Options options);
    // Like start with default options.
    Outcome start(const std::vector<std::string>& args, const std::filesystem::path& programPath);

    MainFrame* frame() const { return m_frame.get(); }
    const std::filesystem::path& appHome() const { return m_appHome; }
    const std::filesystem::path& dataRoot() const { return m_dataRoot; }
    bool busPublished() const { return m_busPublished; }
    // The memo listener and this desktop's address and port (null before start).
    PeerService* peer() const { return m_peer.get(); }

private:
    // The single-instance lock; the outcome to end with when it cannot be taken (told to the user).
    std::optional<Outcome> takeInstanceLock();

    std::filesystem::path m_appHome;
    std::filesystem::path m_dataRoot;
    InstanceLock m_lock;
    std::unique_ptr<reg::Store> m_registry;
    std::unique_ptr<qt::QtPrompter> m_prompter;
    std::unique_ptr<MainFrame> m_frame;
    std::unique_ptr<PeerService> m_peer;
    std::unique_ptr<TerminationSignals> m_signals;
    bool m_busPublished = false;
};

} // namespace dm::app
