// SPDX-License-Identifier: MIT
// A memo body as it arrives: one block of memory that grows in place where the allocator can
// (large blocks are remapped rather than copied), so that neither the growth nor taking the
// finished body needs a second copy of it.
//
// All body buffers of the process share one budget: one peer or many sending the largest bodies
// at once get refused room beyond it instead of taking the desktop's memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace dm::peer {

// Four of the largest bodies (64 MiB each) at once.
inline constexpr size_t kDefaultBodyBudget = size_t(256) << 20;
// The budget for the whole process, for tests; buffers already holding more keep what they have.
void setBodyBudget(size_t bytes);
// Bytes that every body buffer of the process holds room for.
size_t bodyBytesReserved();

class BodyBuffer {
public:
    BodyBuffer() = default;
    BodyBuffer(BodyBuffer&& other) noexcept { swap(other); }
    BodyBuffer& operator=(BodyBuffer&& other) noexcept {
        BodyBuffer gone(std::move(other));
        swap(gone);
        return *this;
    }
    BodyBuffer(const BodyBuffer&) = delete;
    BodyBuffer& operator=(const BodyBuffer&) = delete;
    ~BodyBuffer();

    // Room for at least `capacity` bytes in all; false when the memory cannot be had or the
    // growth would take the process's body buffers beyond their budget (the bytes so far stay).
    bool reserve(size_t capacity);
    // Appends within the room there is; false (nothing appended) when it does not fit.
    bool append(std::string_view bytes);

    std::string_view view() const { return {m_data, m_size}; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    std::string toString() const { return std::string(view()); }

private:
    void swap(BodyBuffer& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace dm::peer
