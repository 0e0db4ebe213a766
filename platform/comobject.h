// SPDX-License-Identifier: MIT
// Reference counting for the objects behind the COM-style interfaces of platform/replication.h:
// AddRef and Release with interlocked counts, the object deleted at the last Release.
#pragma once

#include "platform/replication.h"

#include <atomic>

namespace dm {

template <typename Interface>
class RefCounted : public Interface {
public:
    uint32_t AddRef() override { return uint32_t(++m_refs); }
    uint32_t Release() override {
        const long left = --m_refs;
        if (left == 0) delete this;
        return uint32_t(left);
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<long> m_refs{1};
};

// An item enumerator without items, for callers of ActivateDialog that have none to show. Lives
// as long as its owner; the counts do nothing.
class NoReplItems final : public IEnumReplItem {
public:
    HRESULT QueryInterface(const IID&, void** object) override {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Next(HREPLITEM* item) override {
        if (item) *item = nullptr;
        return S_FALSE;
    }
    HRESULT Reset() override { return S_OK; }
};

} // namespace dm
