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

namespace {

// The first of `candidates` that exists.
QString firstExisting(const QStringList& candidates) {
    for (const QString& path : candidates)
        if (QFileInfo::exists(path)) return path;
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("todayhost"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The handheld's Today screen with its items."));
    parser.addHelpOption();
    const QCommandLineOption plugin(QStringLiteral("plugin"), QStringLiteral("Load the Today item plug-in FILE."), QStringLiteral("FILE"));
    parser.addOption(plugin);
    parser.process(app);

    const QString here = QCoreApplication::applicationDirPath();
    const QString pocketmemo = firstExisting({here + QStringLiteral("/pocketmemo"), QStringLiteral(POCKETMEMO_PROGRAM)});
    if (!pocketmemo.isEmpty()) dm::device::installPocketmemo(pocketmemo.toStdString());

    QStringList plugins = parser.values(plugin);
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
