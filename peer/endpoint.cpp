// SPDX-License-Identifier: MIT
#include "peer/endpoint.h"

#include <utility>

namespace dm::peer {

std::string Endpoint::takeOutput() {
    return std::exchange(m_output, {});
}

Endpoint::Timer Endpoint::takeTimer(int& milliseconds) {
    milliseconds = m_timerMs;
    // Resets the request to Keep, so each Start or Stop reaches the driver only once; the
    // milliseconds stay at the last started value, even after a Stop.
    return std::exchange(m_timer, Timer::Keep);
}

void Endpoint::startTimer(int milliseconds) {
    m_timer = Timer::Start;
    m_timerMs = milliseconds;
}

void Endpoint::requestClose() {
    m_close = true;
    // Also overrides any timer request made earlier in the same step.
    m_timer = Timer::Stop;
}

} // namespace dm::peer
