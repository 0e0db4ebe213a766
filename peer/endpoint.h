// SPDX-License-Identifier: MIT
// The common face of the protocol's state machines: each end of one exchange on one connection
// is an Endpoint that is fed with what happened (connected, bytes, the timer, the connection
// gone) and answers with what to do (bytes to write, the timer to start or stop, the
// connection to end). Drivers (Qt sockets, plain POSIX sockets, tests in memory) do the I/O.
#pragma once

#include <string>
#include <string_view>

namespace dm::peer {

class Endpoint {
public:
    enum class Timer { Keep, Start, Stop };

    virtual ~Endpoint() = default;

    // The connection is up: connected (initiating side) or accepted (accepting side).
    virtual void start() = 0;
    // Bytes arrived, in any slicing.
    virtual void receive(std::string_view bytes) = 0;
    // The timer asked for last has run out.
    virtual void timerExpired() = 0;
    // The peer closed the connection or it broke.
    virtual void connectionLost() = 0;

    // What to write next, in order; taking it empties it.
    std::string takeOutput();
    bool hasOutput() const { return !m_output.empty(); }
    // The last timer request since the previous take (Start restarts a running timer).
    Timer takeTimer(int& milliseconds);
    // Once set, the driver writes what is left and ends the connection; nothing more is fed.
    bool closeWanted() const { return m_close; }

protected:
    void write(std::string_view bytes) { m_output.append(bytes); }
    void startTimer(int milliseconds);
    void stopTimer() { m_timer = Timer::Stop; }
    void requestClose();

private:
    std::string m_output;
    Timer m_timer = Timer::Keep;
    int m_timerMs = 0;
    bool m_close = false;
};

} // namespace dm::peer
