// SPDX-License-Identifier: MIT
#include "platform/qt/unixsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace dm::qt {
namespace {
// Element 0 is written by the handler and element 1 read on the UI thread; both ends of a socket
// pair can read and write.
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int number) {
    // A signal number fits in one byte: SIGTERM (15) goes out as the byte 15.
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[0], &byte, 1); // async-signal-safe
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // If the pair cannot be made, no notifier exists and no handler is installed, so the signals
    // keep their default effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    // The notifier fires on the thread that owns it, so terminationRequested is emitted outside
    // the signal handler.
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(g_pipe[1], &byte, 1) == 1) emit terminationRequested(byte);
    });
    for (int s : kSignals) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART resumes system calls the signal interrupted instead of failing them with
        // EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(s, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    // The default handlers come back before the sockets close, so a later signal ends the process
    // instead of writing to a closed descriptor.
    for (int s : kSignals) ::signal(s, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

} // namespace dm::qt
