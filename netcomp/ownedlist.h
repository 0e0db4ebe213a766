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
        T* const* items = m_items;
        const int count = m_count;
        const bool itemsInArena = m_itemsInArena;
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
        m_itemsInArena = false;
        for (int i = 0; i < count; ++i) ArenaPlacement::dispose(items[i]);
        if (items && !itemsInArena) ::operator delete(const_cast<T**>(items));
    }

    T* const* begin() const { return m_items; }
    T* const* end() const { return m_items + m_count; }

protected:
    // Appends; a grown pointer array comes from `arena` when one is given.
    void append(T* item, Arena* arena) {
        if (m_count == int(m_capacity)) grow(arena);
        m_items[m_count++] = item;
    }
    // Empties the list without touching the items (someone else took them over).
    void forgetItems() {
        if (m_items && !m_itemsInArena) ::operator delete(m_items);
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
        m_itemsInArena = false;
    }

    T** m_items = nullptr;
    int m_count = 0;

private:
    void grow(Arena* arena) {
        if (m_capacity >= unsigned(INT_MAX)) throw std::bad_alloc();
        // A parser's lists start small: most elements hold a single text.
        const std::size_t wanted = m_capacity == 0 ? (arena ? 1 : 4) : std::size_t(m_capacity) * 2;
        const std::size_t capacity = wanted > std::size_t(INT_MAX) ? std::size_t(INT_MAX) : wanted;
        T** grown = static_cast<T**>(arena ? arena->allocate(capacity * sizeof(T*)) : ::operator new(capacity * sizeof(T*)));
        if (m_count > 0) std::memcpy(grown, m_items, std::size_t(m_count) * sizeof(T*));
        if (m_items && !m_itemsInArena) ::operator delete(m_items);
        m_items = grown;
        m_capacity = unsigned(capacity);
        m_itemsInArena = arena != nullptr;
    }

    unsigned m_capacity : 31 = 0;
    unsigned m_itemsInArena : 1 = 0;
};

} // namespace dm::xml
