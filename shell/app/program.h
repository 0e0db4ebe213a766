// SPDX-License-Identifier: MIT
// The desktop program's start-up: data folders and the single-instance lock, the command line,
// the settings, the memo listener, the main frame and the features it dispatches to (program.cpp
// is the one place features are built, in the order they start), the bus service, and the
// signals that end the program. main() and the tests drive the same object.
#pragma once

#include "platform/registry.h"
#include "shell/app/instancelock.h"
#include "shell/features/soundevents.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dm::manager {
class MemoManagerFeature;
}
namespace dm::formatbar {
class FormatBarFeature;
}
namespace dm {
class Prompter;
}
namespace dm::qt {
class QtPrompter;
class TerminationSignals;
}

namespace dm::app {

class AddressBookFeature;
class DirectoryItems;
class ChatFeature;
class IdentityCheck;
class MessagingFeature;
class InstanceService;
class MainFrame;
class MemoDesk;
class PeerService;
class TrayIcon;
class UserSettings;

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

    // The features tests look at (null before start).
    UserSettings* settings() const { return m_settings; }
    // The memo listener and this desktop's address and port.
    PeerService* peer() const { return m_peer; }
    TrayIcon* trayIcon() const { return m_trayIcon; }
    MemoDesk* desk() const { return m_desk; }
    manager::MemoManagerFeature* memoManager() const { return m_memoManager; }
    formatbar::FormatBarFeature* formatBar() const { return m_formatBar; }
    AddressBookFeature* addressBook() const { return m_addressBook; }
    IdentityCheck* identity() const { return m_identity; }
    DirectoryItems* directory() const { return m_directory; }
    ChatFeature* chat() const { return m_chat; }
    // Sending and receiving memos.
    MessagingFeature* messaging() const { return m_messaging; }

private:
    // The single-instance lock; the outcome to end with when it cannot be taken (told to the user).
    std::optional<Outcome> takeInstanceLock();

    std::filesystem::path m_appHome;
    std::filesystem::path m_dataRoot;
    InstanceLock m_lock;
    std::unique_ptr<reg::Store> m_registry;
    std::unique_ptr<qt::QtPrompter> m_prompter;
    Prompter* m_supportPrompter = nullptr; // what the support library had before start
    bool m_prompterHanded = false;
    std::unique_ptr<MainFrame> m_frame; // owns the features
    UserSettings* m_settings = nullptr;
    PeerService* m_peer = nullptr;
    TrayIcon* m_trayIcon = nullptr;
    MemoDesk* m_desk = nullptr;
    manager::MemoManagerFeature* m_memoManager = nullptr;
    formatbar::FormatBarFeature* m_formatBar = nullptr;
    AddressBookFeature* m_addressBook = nullptr;
    IdentityCheck* m_identity = nullptr;
    DirectoryItems* m_directory = nullptr;
    ChatFeature* m_chat = nullptr;
    MessagingFeature* m_messaging = nullptr;
    std::unique_ptr<qt::TerminationSignals> m_signals;
    bool m_busPublished = false;
};

} // namespace dm::app
