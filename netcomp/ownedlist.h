// SPDX-License-Identifier: MIT
// The owning object list under the XML component's lists: it holds pointers in order and
// deletes what it holds when emptied or destroyed (objects placed in an arena are only
// destroyed; their owner's arena gives the memory back). The pointer array of a list that a
// parser fills lives in the parser's arena too.
#pragma once

#include "netcomp/xmlarena.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

namespace dm::xml {

template <typename T>
class OwningList {
public:
    OwningList() = default;
    ~OwningList() { RemoveAll(); }
    OwningList(const OwningList&) = delete;
    OwningList& operator=(const OwningList&) = delete;

    int GetCount() const { return m_count; }
    int IsEmpty() const { return m_count == 0; }
    // The i-th item, or null when i is out of range.
    T* GetAt(int i) const { return (i >= 0 && i < m_count) ? m_items[i] : nullptr; }
    // Appends and takes ownership; a null item is ignored.
    void AddTail(T* item) {
        if (item) append(item, nullptr);
    }
    // Deletes every item.
    void RemoveAll() {
        if (!m_items) return; // nothing held, nothing to give back
        TakenItems taken = takeItems();
        for (int i = 0; i < taken.count; ++i) ArenaPlacement::dispose(taken.items[i]);
        taken.free();
    }

    T* const* begin() const { return m_items; }
    T* const* end() const { return m_items + m_count; }

protected:
    // Appends; a grown pointer array comes from `arena` when one is given.
    void append(T* item, Arena* arena) {
        if (m_count == capacity()) {
            if (m_capacity == 0 && arena) { // a parser's first item: most elements hold a single text
                m_items = static_cast<T**>(arena->allocate(sizeof(T*)));
                m_capacity = -1;
            } else {
                grow(arena);
            }
        }
        m_items[m_count++] = item;
    }
    // The items and their array, taken over from a list that is empty afterwards.
    struct TakenItems {
        T* const* items;
        int count;
        bool arrayInArena;
        void free() {
            if (items && !arrayInArena) ::operator delete(const_cast<T**>(items));
        }
    };
    TakenItems takeItems() {
        const TakenItems taken{m_items, m_count, m_capacity < 0};
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
        return taken;
    }
    // Empties the list without touching the items (someone else took them over).
    void forgetItems() { takeItems().free(); }

    T** m_items = nullptr;
    int m_count = 0;

private:
    int capacity() const { return m_capacity < 0 ? -m_capacity : m_capacity; }
    void grow(Arena* arena) {
        const int current = capacity();
        if (current == INT_MAX) throw std::bad_alloc();
        const int wanted = current == 0 ? (arena ? 1 : 4) : (current > INT_MAX / 2 ? INT_MAX : 2 * current);
        const std::size_t bytes = std::size_t(wanted) * sizeof(T*);
        T** grown = static_cast<T**>(arena ? arena->allocate(bytes) : ::operator new(bytes));
        if (m_count > 0) std::memcpy(grown, m_items, std::size_t(m_count) * sizeof(T*));
        if (m_items && m_capacity > 0) ::operator delete(m_items);
        m_items = grown;
        m_capacity = arena ? -wanted : wanted;
    }

    int m_capacity = 0; // negative when the array lives in an arena
};

} // namespace dm::xml
