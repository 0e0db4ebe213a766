// SPDX-License-Identifier: MIT
#include "shell/app/program.h"

#include "directory/picker/recipientdialog.h"
#include "peer/addressing.h"
#include "platform/fileutil.h"
#include "platform/prompter.h"
#include "platform/qt/dialogsontop.h"
#include "platform/qt/qtprompter.h"
#include "platform/qt/unixsignals.h"
#include "shell/app/addressbookfeature.h"
#include "shell/app/commandline.h"
#include "shell/app/filterinstall.h"
#include "shell/app/identitycheck.h"
#include "shell/app/instanceservice.h"
#include "shell/app/mainframe.h"
#include "shell/app/peerservice.h"
#include "shell/app/messagingfeature.h"
#include "shell/circulars/circularsfeature.h"
#include "shell/app/programcommands.h"
#include "shell/formatbar/formatbarfeature.h"
#include "shell/manager/memomanagerfeature.h"
#include "shell/app/qtsound.h"
#include "shell/app/settingsfeature.h"
#include "shell/app/soundfeature.h"
#include "shell/app/trayfeature.h"
#include "shell/app/userguide.h"
#include "platform/qt/unixsignals.h"
#include "shell/directoryitems/directoryitems.h"
#include "shell/chat/chatfeature.h"
#include "shell/features/memodesk.h"
#include "shell/features/usersettings.h"
#include "shell/settings/backgroundlist.h"
#include "shell/settings/settings.h"
#include "shell/settingsui/desktopenvironment.h"
#include "shell/statuscheck/statuscheckfeature.h"
#include "shell/updatecheck/updatecheck.h"
#include "support/cfxinput.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace dm::app {

Program::Program() = default;

Program::~Program() {
    if (m_frame) m_frame->shutdown();
    m_frame.reset(); // the features, in reverse order
    if (m_prompterHanded) support::usePrompter(m_supportPrompter);
    if (m_prompter) setPrompter(nullptr);
}

std::optional<Program::Outcome> Program::takeInstanceLock() {
    const std::filesystem::path file = m_dataRoot / "lockfile";
    // Ending without a word would leave the user guessing why nothing starts.
    switch (m_lock.acquire(file)) {
    case InstanceLock::Result::Acquired: return std::nullopt;
    case InstanceLock::Result::HeldElsewhere: sendRunAgain(m_dataRoot); return Outcome::AnotherRuns;
    case InstanceLock::Result::OtherUser:
        showError("다른 사용자(" + userName(m_lock.otherUser()) + ")가 이 데이터 폴더를 사용하고 있습니다.\n" +
                  m_dataRoot.string());
        return Outcome::Failed;
    case InstanceLock::Result::NotRegular:
        showError("잠금 파일이 일반 파일이 아니어서 시작할 수 없습니다.\n" + file.string());
        return Outcome::Failed;
    case InstanceLock::Result::Failed: break;
    }
    showError("데이터 폴더를 사용할 수 없습니다.\n" + m_dataRoot.string());
    return Outcome::Failed;
}

Program::Outcome Program::start(const std::vector<std::string>& args, const std::filesystem::path& programPath) {
    return start(args, programPath, Options{});
}

Program::Outcome Program::start(const std::vector<std::string>& args, const std::filesystem::path& programPath,
                                Options options) {
    if (options.installPrompter) {
        m_prompter = std::make_unique<qt::QtPrompter>(QStringLiteral("deskmemo"));
        setPrompter(m_prompter.get());
    }
    // The shared libraries that show messages get the same prompter (the update library gets it
    // from the update check).
    m_supportPrompter = support::usePrompter(&prompter());
    m_prompterHanded = true;
    qt::keepDialogsOnTop(); // above memos kept always on top, too
    const CommandLine line = parseCommandLine(args);
    m_appHome = resolveAppHome(args);
    m_dataRoot = m_appHome / "DeskTop";

    // One instance per data folder: the lock file in the data root, held for the whole run. The
    // app home and data folders are the user's alone (memos are private); folders that already
    // exist keep the permissions their owner gave them.
    createPrivateDirectories(m_dataRoot);
    if (std::optional<Outcome> refused = takeInstanceLock()) return *refused;

    // Dates and times are formatted in Korean (오전/오후); the random generator is seeded.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    std::setlocale(LC_TIME, "ko_KR.UTF-8");
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    createPrivateDirectories(m_dataRoot / "RECYCLED");
    createPrivateDirectories(m_appHome / settings::kAdvImgFolder);
    installCarriedFilters(m_appHome / settings::kFilterFolder);

    m_registry = std::make_unique<reg::Store>(reg::Store::defaultFolder());
    reg::Store& registry = *m_registry;
    settings::Environment environment = settingsui::desktopEnvironment(m_dataRoot.string());
    auto userSettings = std::make_unique<UserSettings>(registry, settings::load(registry, environment));
    const settings::Settings& values = userSettings->values();

    ProgramContext context;
    context.appHome = m_appHome;
    context.dataRoot = m_dataRoot;
    context.port = peer::memoPort(values.userPort, values.userPortNum, line.port);
    // The own address is known even with the network off (the address book shows it).
    peer::OwnAddressChoice own;
    own.lastIpAddr = values.lastIpAddr;
    own.commandLine = line.address;
    own.hostAddresses = peer::hostIPv4Addresses();
    context.ownAddress = peer::chooseOwnAddress(own);
    if (!context.ownAddress.empty()) userSettings->setLastAddress(context.ownAddress); // saved while AddrIsNumber is on
    // The memo listener: the network is available when it is on, the own address is known and
    // the listener is up. A failure shows nothing.
    auto peer = std::make_unique<PeerService>(context.ownAddress, context.port, userSettings->absence());
    context.networkAvailable = values.useNetwork && peer->open();
    context.environment = std::move(environment);
    context.programPath = programPath;
    context.programArgs = args;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) context.colourDepth = screen->depth();

    m_frame = std::make_unique<MainFrame>(std::move(context));
    MainFrame& frame = *m_frame;
    const ProgramContext& ctx = frame.context();
    CommandRouter& commands = frame.commands();
    DialogRunner& dialogs = frame.dialogs();

    // The features, in the order they start, tick and hear of settings changes; they stop in the
    // reverse order. A new feature is one more line here.
    UserSettings& settings = *(m_settings = &frame.add(std::move(userSettings)));
    m_peer = &frame.add(std::move(peer));
    TrayFeature& tray = frame.add(std::make_unique<TrayFeature>(ctx, settings, commands));
    SoundFeature& sounds = frame.add(std::make_unique<SoundFeature>(
        registry, settings.values(), dialogs, options.sound ? std::move(options.sound) : std::make_unique<QtSoundBackend>()));
    MemoDesk& desk = *(m_desk = &frame.add(std::make_unique<MemoDesk>(ctx, settings, registry, commands, sounds)));
    m_memoManager = &frame.add(std::make_unique<manager::MemoManagerFeature>(ctx, settings, desk, sounds, commands));
    m_formatBar = &frame.add(std::make_unique<formatbar::FormatBarFeature>(settings, desk, commands));
    frame.add(std::make_unique<SyncManagerItems>(registry, ctx.appHome, desk, commands));
    frame.add(std::make_unique<SettingsFeature>(ctx, settings, registry, sounds, frame, commands));
    AddressBookFeature& addressBook =
        *(m_addressBook = &frame.add(std::make_unique<AddressBookFeature>(ctx, settings.values(), commands, dialogs)));
    frame.add(std::make_unique<StatusCheckFeature>(ctx, settings.values(), commands));
    m_identity = &frame.add(std::make_unique<IdentityCheck>(ctx, settings, addressBook, desk, commands));
    m_chat = &frame.add(std::make_unique<ChatFeature>(ctx, settings, sounds, dialogs, commands));
    const UserGuide& guide = frame.add(std::make_unique<UserGuide>(
        commands, userGuideCandidates(QCoreApplication::applicationDirPath().toStdString())));
    frame.add(std::make_unique<ProgramItems>(frame, commands, guide));
    m_messaging = &frame.add(std::make_unique<MessagingFeature>(ctx, settings, desk, sounds, tray.icon(), addressBook,
                                                                dialogs, *m_peer, *m_identity, commands,
                                                                m_memoManager->manager()));
    auto& circulars = frame.add(std::make_unique<CircularsFeature>(desk, *m_messaging, commands));
    frame.add(std::make_unique<UpdateCheck>(registry, frame, prompter()));
    m_directory = &frame.add(std::make_unique<DirectoryItems>(ctx, settings, commands, dialogs));
    // The recipient dialogs of memos and chat invitations: the address books, and the directory
    // server's communities and organisation chart.
    m_messaging->setDirectorySources([this](picker::PickerContext& c) { m_directory->addPickerSources(c); });
    m_messaging->setDirectoryBusy([this] { return m_directory->controller().client().isBusy(); });
    m_chat->setPickerContext([this] { return m_messaging->pickerContext(); });

    m_trayIcon = &tray.icon();
    tray.icon().setMenuStateProvider([&frame] { return frame.trayMenuState(); });
    // Without a user name and ID the identity check keeps networking off for this run.
    QObject::connect(m_identity, &IdentityCheck::checked, m_peer, [this](bool networking) {
        if (!networking) m_peer->close();
    });
    // A known user on the network: the directory server's logon follows the identity check.
    QObject::connect(m_identity, &IdentityCheck::checked, m_directory, [this](bool networking) {
        if (networking) m_directory->startUpLogon();
    });
    QObject::connect(m_identity, &IdentityCheck::checked, m_chat, &ChatFeature::networkingDecided);
    // Messaging starts on the same signal, before this (it was connected first).
    QObject::connect(m_identity, &IdentityCheck::checked, &circulars,
                     [this, &circulars] { circulars.messagingStarted(m_messaging->messaging()); });

    // On the bus before the first message box can hold start-up up: a second start or a
    // request from the command line reaches this instance from now on.
    auto* service = new InstanceService(frame, tray.icon(), desk);
    m_busPublished = service->publish(m_dataRoot);

    if (options.endEventLoop) // a memo that could not be saved at the end makes the exit status 1
        QObject::connect(&frame, &MainFrame::finished, qApp,
                         [&frame] { QCoreApplication::exit(frame.exitFailures().empty() ? 0 : 1); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The end of the desktop session ends the program as its exit command does.
        QObject::connect(gui, &QGuiApplication::commitDataRequest, &frame,
                         [&frame] { frame.exitProgram(ExitCause::Session); });
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &frame, &MainFrame::shutdown);
    if (options.handleSignals) {
        m_signals = std::make_unique<qt::TerminationSignals>();
        QObject::connect(m_signals.get(), &qt::TerminationSignals::terminationRequested, &frame,
                         [&frame] { frame.exitProgram(ExitCause::Signal); });
    }
    frame.create();
    return frame.shutDown() ? Outcome::Ended : Outcome::Running;
}

} // namespace dm::app
