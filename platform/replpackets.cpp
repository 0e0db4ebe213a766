// SPDX-License-Identifier: MIT
#include "platform/replpackets.h"

#include "platform/le.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dm::repl {

// Restarts sending from byte 0 with a new object; the next packet sent carries `kind` in its flag
// word instead of REPL_PACKET_MORE.
void PacketSource::start(std::string bytes, uint32_t kind) {
    m_bytes = std::move(bytes);
    m_kind = kind;
    m_sent = 0;
    m_active = true;
    m_first = true;
}

void PacketSource::clear() {
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_sent = 0;
    m_active = false;
    m_first = true;
}

// Each call serves the next slice of at most REPL_PACKET_DATA bytes after a 4-byte little-endian
// flag word; `length` is 4 plus the slice size.
HRESULT PacketSource::next(uint8_t* packet, uint32_t& length) {
    length = 0;
    if (!m_active) return E_FAIL;
    // With 3996 data bytes per packet, an 8000-byte object goes out as 3996, 3996 and 8 bytes; an
    // empty object gives one packet of 0 data bytes, which is both first and last.
    const size_t chunk = std::min<size_t>(m_bytes.size() - m_sent, REPL_PACKET_DATA);
    const bool last = m_sent + chunk == m_bytes.size();
    uint32_t flags = m_first ? m_kind : REPL_PACKET_MORE;
    if (last) flags |= REPL_PACKET_LAST;
    // Zeroing the whole packet first leaves every byte after the data zero in a short packet.
    std::memset(packet, 0, REPL_PACKET_SIZE);
    le::putU32(packet, flags);
    if (chunk) std::memcpy(packet + 4, m_bytes.data() + m_sent, chunk);
    m_sent += chunk;
    m_first = false;
    length = uint32_t(4 + chunk);
    if (!last) return S_OK;
    // Clearing after the last packet makes any further call return E_FAIL until start() is called
    // again.
    clear();
    return REPL_S_LAST_PACKET;
}

PacketAssembler::Step PacketAssembler::accept(const uint8_t* packet, uint32_t length) {
    // Until the end, `error` stays E_INVALIDARG and `action` keeps the default Refuse, so each
    // early return refuses.
    Step step;
    step.error = E_INVALIDARG;
    if (!packet || length < 4) {
        reset();
        return step;
    }
    const uint32_t flags = le::getU32(packet);
    const uint32_t kind = flags & REPL_PACKET_KIND_MASK;
    const uint64_t size = length - 4;
    // A first packet always begins a new object, dropping whatever was under way, even one still
    // open.
    if (kind == REPL_PACKET_KIND_TEXT || kind == REPL_PACKET_KIND_DRAWING) {
        m_open = true;
        m_kind = kind;
        m_received = 0;
        step.action = Action::Start;
    } else if (kind == 0 && m_open) {
        step.action = Action::Append;
    } else {
        reset(); // unusable kind, or a later packet of an object that never started here
        return step;
    }
    // The room left is computed as limit minus received, with received capped at the limit so it
    // cannot underflow: limit 10000, received 8000 leaves 2000, so a 3996-byte packet is refused.
    if (size > m_limit - std::min(m_limit, m_received)) {
        reset();
        step.action = Action::Refuse;
        return step;
    }
    m_received += size;
    step.data = std::string_view(reinterpret_cast<const char*>(packet) + 4, size_t(size));
    step.last = (flags & REPL_PACKET_LAST) != 0;
    step.error = S_OK;
    // After the last packet a later-packet flag is refused until a new first packet arrives.
    if (step.last) m_open = false;
    return step;
}

void PacketAssembler::reset() {
    m_open = false;
    m_kind = 0;
    m_received = 0;
}

bool writeIncoming(const std::filesystem::path& file, bool start, std::string_view data) {
    // O_TRUNC empties the file for a first packet and O_APPEND adds to it otherwise; O_NOFOLLOW
    // makes open fail when the path is a symbolic link; 0600 applies only when the file is
    // created.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (start ? O_TRUNC : O_APPEND), 0600);
    if (fd < 0) return false;
    bool written = true;
    for (size_t done = 0; written && done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write returning 0 counts as failure, which ends the loop instead of spinning.
        written = n > 0;
        if (written) done += size_t(n);
    }
    // A failing close also fails the call, since a write error can surface only there.
    return ::close(fd) == 0 && written;
}

} // namespace dm::repl
