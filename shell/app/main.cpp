// SPDX-License-Identifier: MIT
// deskmemo: the desktop memo program. With --new, --new-at-mouse, --broadcast or --quit it
// forwards the request to the instance running for its data folder instead; --version and
// --help print and end. None of those needs a display.
#include "platform/fileutil.h"
#include "platform/qt/translations.h"
#include "prodinfo/productinfo.h"
#include "shell/app/commandline.h"
#include "shell/app/displaycheck.h"
#include "shell/app/instanceservice.h"
#include "shell/app/program.h"
#include "shell/memowindow/placement.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const dm::app::CommandLine line = dm::app::parseCommandLine(args);
    if (line.help) {
        std::fputs(dm::app::usageText(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("%s\n", dm::prodinfo::versionLine().c_str());
        return 0;
    }
    const std::filesystem::path dataRoot = dm::resolveAppHome(args) / "DeskTop";

    if (line.request != dm::app::Request::None) {
        // Scripts read exactly one line from a failed request; the bus library's own warnings
        // (it can report metatype races while the process ends) must not add to it.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
        });
        QCoreApplication app(argc, argv);
        std::string error;
        const int code = dm::app::forwardRequest(line.request, dataRoot, error);
        if (code != 0) std::fprintf(stderr, "deskmemo: %s\n", error.c_str());
        return code;
    }

    if (!dm::app::displayConfigured(args)) {
        std::fprintf(stderr, "%s\n", dm::app::noDisplayLine(false).c_str());
        return 1;
    }
    dm::memowindow::preferXWayland(); // memo positions and stacking need X11
    std::unique_ptr<QApplication> app;
    {
        dm::app::PlatformStartGuard guard;
        app = std::make_unique<QApplication>(argc, argv);
    }
    // The window class (X11) and the application id (Wayland) name the launcher entry, so the
    // desktop groups the memo windows under it.
    QApplication::setApplicationName(QStringLiteral("deskmemo"));
    QApplication::setDesktopFileName(QStringLiteral("org.deskmemo.deskmemo"));
    QApplication::setQuitOnLastWindowClosed(false);
    dm::qt::installKoreanTranslations();
    dm::app::Program program;
    switch (program.start(args, QCoreApplication::applicationFilePath().toStdString())) {
    case dm::app::Program::Outcome::Running: return app->exec();
    case dm::app::Program::Outcome::AnotherRuns:
    case dm::app::Program::Outcome::Ended: return 0;
    case dm::app::Program::Outcome::Failed: return 1;
    }
    return 1;
}
