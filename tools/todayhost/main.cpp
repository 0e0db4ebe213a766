// SPDX-License-Identifier: MIT
// todayhost: the handheld's Today screen as a small window. It loads the todaymemo item (or the
// item plug-ins named with --plugin) and puts this machine's pocketmemo in the handheld's
// installation folder when none is there, so that a tap on the item starts it.
#include "platform/device/programs.h"
#include "tools/todayhost/todayscreen.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <string_view>

namespace {

// QGuiApplication takes "-plugin X" and "--plugin X" as its own input plug-ins (and warns that
// there is no such plug-in), so the item plug-ins are taken out of the arguments before it sees them.
QStringList takeItemPlugins(int& argc, char** argv) {
    QStringList plugins;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--plugin" || arg == "-plugin") && i + 1 < argc) plugins << QString::fromLocal8Bit(argv[++i]);
        else if (arg.starts_with("--plugin=") || arg.starts_with("-plugin="))
            plugins << QString::fromLocal8Bit(argv[i] + arg.find('=') + 1);
        else argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return plugins;
}

// The first of `candidates` that exists.
QString firstExisting(const QStringList& candidates) {
    for (const QString& path : candidates)
        if (QFileInfo::exists(path)) return path;
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QStringList plugins = takeItemPlugins(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("todayhost"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The handheld's Today screen with its items."));
    parser.addHelpOption();
    // Listed for --help; its values were taken before the application saw them.
    parser.addOption(
        {QStringLiteral("plugin"), QStringLiteral("Load the Today item plug-in FILE."), QStringLiteral("FILE")});
    parser.process(app);

    const QString here = QCoreApplication::applicationDirPath();
    const QString pocketmemo = firstExisting({here + QStringLiteral("/pocketmemo"), QStringLiteral(POCKETMEMO_PROGRAM)});
    if (!pocketmemo.isEmpty()) dm::device::installPocketmemo(pocketmemo.toStdString());

    if (plugins.isEmpty())
        plugins << firstExisting({here + QStringLiteral("/libtodaymemo.so"),
#ifdef DM_INSTALLED_LIBDIR
                                  here + QStringLiteral("/" DM_INSTALLED_LIBDIR "/libtodaymemo.so"),
#endif
                                  QStringLiteral(TODAYMEMO_PLUGIN)});

    dm::todayhost::TodayScreen screen;
    for (const QString& path : plugins) {
        QString error;
        if (!screen.addItem(path, &error)) std::fprintf(stderr, "todayhost: %s\n", qPrintable(error));
    }
    screen.refresh(); // the first query lays the items out at once
    screen.show();
    return QApplication::exec();
}
