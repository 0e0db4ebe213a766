// SPDX-License-Identifier: MIT
// Bulk storage for the XML component: a token list keeps the bytes of the tokens it cuts in one,
// a parser the nodes, attributes and names it builds, so that reading a large reply costs a few
// block allocations instead of several allocations per token. Objects placed in an arena carry a
// mark; the lists that own them run only their destructors, and the arena gives the memory back
// when its owner is emptied or destroyed.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace dm::xml {

struct BlockCache;

class Arena {
public:
    Arena() = default;
    ~Arena() { release(); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    static constexpr std::size_t kAlign = alignof(void*);

    // Room for `size` bytes, aligned for the component's objects. Throws std::bad_alloc as
    // operator new does.
    void* allocate(std::size_t size) {
        std::size_t pad = (kAlign - reinterpret_cast<std::uintptr_t>(m_next) % kAlign) % kAlign;
        if (std::size_t(m_end - m_next) < size + pad) {
            grow(size);
            pad = 0;
        }
        char* room = m_next + pad;
        m_next = room + size;
        return room;
    }
    // Room for `size` bytes of text, not aligned.
    char* allocateBytes(std::size_t size) {
        if (std::size_t(m_end - m_next) < size) grow(size);
        char* room = m_next;
        m_next += size;
        return room;
    }
    // A NUL-terminated copy of `length` bytes.
    char* copy(const char* bytes, std::size_t length) {
        if (std::size_t(m_end - m_next) <= length) grow(length + 1);
        char* room = m_next;
        copyBytes(room, bytes, length);
        room[length] = '\0';
        m_next = room + length + 1;
        return room;
    }
    // Gives back every block. Whatever was placed in the arena must have been destroyed before.
    void release();
    bool isEmpty() const { return m_blocks == nullptr; }

    // The largest blocks are kept per thread after release, up to this many bytes, for the next
    // arena: a program that reads one large reply after another reuses the same memory instead
    // of having fresh pages mapped each time.
    static constexpr std::size_t kBlockCacheLimit = std::size_t(64) << 20;

private:
    friend struct BlockCache;
    // Names are short: fixed-size moves that overlap beat a call for them.
    static void copyBytes(char* to, const char* from, std::size_t length) {
        if (length >= 8 && length <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + length - 8, from + length - 8, 8);
        } else if (length >= 4 && length < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + length - 4, from + length - 4, 4);
        } else if (length < 4) {
            for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
        } else {
            std::memcpy(to, from, length);
        }
    }
    struct Block {
        Block* next;
        std::size_t size; // bytes after the header
    };
    // Starts a block with room for at least `size` bytes.
    void grow(std::size_t size);

    Block* m_blocks = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::size_t m_blockSize = 0; // of the last regular block started
};

// Marks an object placed in an arena. Copies of the object are not placed there, so the mark
// is never copied.
class ArenaMark {
public:
    ArenaMark() = default;
    ArenaMark(const ArenaMark&) {}
    ArenaMark& operator=(const ArenaMark&) { return *this; }
    void set() { m_placed = true; }
    bool isSet() const { return m_placed; }

private:
    bool m_placed = false;
};

// Builds objects in an arena and ends the lives of list items; the component's classes keep
// their mark (m_arenaMark) and the constructors used here private to it.
struct ArenaPlacement {
    template <typename T, typename... Args>
    static T* make(Arena& arena, Args&&... args) {
        static_assert(alignof(T) <= Arena::kAlign);
        T* object = new (arena.allocate(sizeof(T))) T(static_cast<Args&&>(args)...);
        object->m_arenaMark.set();
        return object;
    }
    // Deleted when it came from new; only destroyed when an arena holds its memory.
    template <typename T>
    static void dispose(T* object) {
        if (object->m_arenaMark.isSet())
            object->~T();
        else
            delete object;
    }
};

} // namespace dm::xml
