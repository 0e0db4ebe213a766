// SPDX-License-Identifier: MIT
#include "netcomp/xmlarena.h"

#include <algorithm>

namespace dm::xml {

// Released blocks of the largest regular size, for the thread's next arenas.
struct BlockCache {
    // The cached blocks are chained through next; bytes counts kLargestBlock for each.
    Arena::Block* head = nullptr;
    std::size_t bytes = 0;

    ~BlockCache() {
        while (head) {
            Arena::Block* next = head->next;
            ::operator delete(head);
            head = next;
        }
    }
};

namespace {

// Blocks double from 4 KB up to 1 MB; a larger request gets a block of its own size.
constexpr std::size_t kFirstBlock = 4096;
constexpr std::size_t kLargestBlock = std::size_t(1) << 20;

// Being thread-local, the cache needs no locking, and its destructor frees the blocks when the
// thread ends.
thread_local BlockCache t_cache;

} // namespace

void Arena::grow(std::size_t size) {
    static_assert(sizeof(Block) % kAlign == 0);
    // Regular block sizes, header included, go 4096, 8192 and so on up to 1 MB, then stay there.
    m_blockSize = m_blockSize == 0 ? kFirstBlock : std::min(kLargestBlock, 2 * m_blockSize);
    const std::size_t regular = m_blockSize - sizeof(Block);
    Block* block;
    // A block is taken from the cache only once blocks have reached 1 MB and the request fits a
    // regular block, since every cached block has exactly that room.
    if (size <= regular && m_blockSize == kLargestBlock && t_cache.head) {
        block = t_cache.head;
        t_cache.head = block->next;
        t_cache.bytes -= kLargestBlock;
    } else {
        // A request larger than a regular block gets a block of its own size; the regular size
        // still advances.
        const std::size_t room = std::max(regular, size);
        if (room > std::size_t(-1) - sizeof(Block)) throw std::bad_alloc();
        block = static_cast<Block*>(::operator new(sizeof(Block) + room));
        block->size = room;
    }
    block->next = m_blocks;
    m_blocks = block;
    m_next = reinterpret_cast<char*>(block + 1);
    m_end = m_next + block->size;
}

void Arena::release() {
    while (m_blocks) {
        Block* next = m_blocks->next;
        // Only blocks of exactly 1 MB in total are cached, up to 64 MB (64 blocks); the rest are
        // freed.
        if (m_blocks->size + sizeof(Block) == kLargestBlock && t_cache.bytes + kLargestBlock <= kBlockCacheLimit) {
            m_blocks->next = t_cache.head;
            t_cache.head = m_blocks;
            t_cache.bytes += kLargestBlock;
        } else {
            ::operator delete(m_blocks);
        }
        m_blocks = next;
    }
    m_next = m_end = nullptr;
    // Resetting the size makes the arena's next use start again at 4 KB.
    m_blockSize = 0;
}

} // namespace dm::xml
