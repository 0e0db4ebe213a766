// SPDX-License-Identifier: MIT
#include "peer/bodybuffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace dm::peer {
namespace {
// Shared by every body buffer of the process, on any thread, and therefore atomic.
std::atomic<size_t> g_budget{kDefaultBodyBudget};
std::atomic<size_t> g_reserved{0};
} // namespace

void setBodyBudget(size_t bytes) { g_budget = bytes; }
size_t bodyBytesReserved() { return g_reserved; }

// A moved-from buffer has capacity 0, so its destructor gives nothing back.
BodyBuffer::~BodyBuffer() {
    std::free(m_data);
    g_reserved -= m_capacity;
}

bool BodyBuffer::reserve(size_t capacity) {
    if (capacity <= m_capacity) return true;
    const size_t growth = capacity - m_capacity;
    // The room is claimed from the budget before allocating, so concurrent reserves cannot
    // together exceed it. `growth > budget - before` avoids the overflow of `before + growth`. For
    // example, with a 256 MiB budget and 200 MiB reserved, growing by 64 MiB fails because 64 >
    // 56.
    size_t before = g_reserved.load();
    do {
        const size_t budget = g_budget.load();
        if (before > budget || growth > budget - before) return false;
    } while (!g_reserved.compare_exchange_weak(before, before + growth));
    void* grown = std::realloc(m_data, capacity);
    // On failure realloc leaves the old block in place, so only the claim is given back.
    if (!grown) {
        g_reserved -= growth;
        return false;
    }
    m_data = static_cast<char*>(grown);
    m_capacity = capacity;
    return true;
}

bool BodyBuffer::append(std::string_view bytes) {
    // Written as a subtraction so the check cannot overflow; it holds because size never exceeds
    // capacity.
    if (bytes.size() > m_capacity - m_size) return false;
    if (!bytes.empty()) std::memcpy(m_data + m_size, bytes.data(), bytes.size());
    m_size += bytes.size();
    return true;
}

} // namespace dm::peer
