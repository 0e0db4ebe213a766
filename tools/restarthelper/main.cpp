// SPDX-License-Identifier: MIT
// The restart helper: `ZaVez.EXE LOCKFILE PROGRAM [ARGS...]`. It shows a small notice, tries
// every 300 ms to take the lock on LOCKFILE, and as soon as the old instance has let go of it
// starts PROGRAM with ARGS and ends.
#include "prodinfo/productinfo.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// True when nobody holds the lock (a missing file counts as free).
bool lockIsFree(const QByteArray& file) {
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOCKFILE PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const QByteArray lockFile = QFile::encodeName(QString::fromLocal8Bit(argv[1]));
    const QString program = QString::fromLocal8Bit(argv[2]);
    QStringList args;
    for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    QLabel notice(QString::fromUtf8(dm::prodinfo::kDisplayName) + QStringLiteral("를 실행합니다..."));
    notice.setWindowFlag(Qt::WindowStaysOnTopHint);
    notice.setMargin(16);
    notice.show();

    int exitCode = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!lockIsFree(lockFile)) return;
        poll.stop();
        if (!QProcess::startDetached(program, args)) {
            std::fprintf(stderr, "restart helper: cannot start %s\n", argv[2]);
            exitCode = 1;
        }
        QApplication::exit(exitCode);
    });
    poll.start(300);
    return app.exec();
}
