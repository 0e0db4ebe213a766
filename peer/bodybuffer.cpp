// SPDX-License-Identifier: MIT
#include "peer/bodybuffer.h"

#include <cstdlib>
#include <cstring>

namespace dm::peer {

BodyBuffer::~BodyBuffer() {
    std::free(m_data);
}

bool BodyBuffer::reserve(size_t capacity) {
    if (capacity <= m_capacity) return true;
    void* grown = std::realloc(m_data, capacity);
    if (!grown) return false;
    m_data = static_cast<char*>(grown);
    m_capacity = capacity;
    return true;
}

bool BodyBuffer::append(std::string_view bytes) {
    if (bytes.size() > m_capacity - m_size) return false;
    if (!bytes.empty()) std::memcpy(m_data + m_size, bytes.data(), bytes.size());
    m_size += bytes.size();
    return true;
}

} // namespace dm::peer
