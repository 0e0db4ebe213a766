// SPDX-License-Identifier: MIT
// The owning object list under the XML component's lists: it holds pointers in order and
// deletes what it holds when emptied or destroyed.
#pragma once

#include "netcomp/xmlcomponent_export.h"

#include <cstddef>
#include <vector>

namespace dm::xml {

template <typename T>
class XMLCOMPONENT_EXPORT OwningList {
public:
    OwningList() = default;
    ~OwningList() { RemoveAll(); }
    OwningList(const OwningList&) = delete;
    OwningList& operator=(const OwningList&) = delete;

    int GetCount() const { return int(m_items.size()); }
    int IsEmpty() const { return m_items.empty(); }
    // The i-th item, or null when i is out of range.
    T* GetAt(int i) const { return (i >= 0 && i < GetCount()) ? m_items[std::size_t(i)] : nullptr; }
    // Appends and takes ownership; a null item is ignored.
    void AddTail(T* item) {
        if (item) m_items.push_back(item);
    }
    // Deletes every item.
    void RemoveAll() {
        std::vector<T*> items;
        items.swap(m_items);
        for (T* item : items) delete item;
    }

    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

protected:
    std::vector<T*> m_items;
};

} // namespace dm::xml
