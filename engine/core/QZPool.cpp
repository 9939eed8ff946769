/*
 * Hands out blocks carved from malloc'ed chunks and keeps the free ones in a list sorted by
 * address. PoolAllocate takes the lowest free block, growing the pool when the list is empty, and
 * PoolFree puts a block back in its sorted place. Chunks return to the heap only once PoolExit has
 * run and no block is in use, so blocks may outlive that call.
 */
#include "engine/core/QZPool.h"

#include <cstdint>

namespace QZLib::detail {

namespace {

// Compared as integers, since C++ leaves the order of pointers into separate allocations
// unspecified.
bool Before(const PoolBlock* a, const PoolBlock* b) {
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

constexpr std::size_t kFirstChunkBlocks = 16;
constexpr std::size_t kMaxChunkBlocks = 1024;

void FreeChunks(PoolState& state) {
    while (state.chunks != nullptr) {
        PoolChunk* next = state.chunks->next;
        std::free(state.chunks);
        state.chunks = next;
    }
    state.freeList = nullptr;
    state.blocks = 0;
}

// A new chunk's blocks, merged into the free list in address order.
bool Grow(PoolState& state, std::size_t blockSize) {
    std::size_t count = state.chunkBlocks == 0 ? kFirstChunkBlocks : state.chunkBlocks;
    // The chunk's head is padded so its blocks keep the strictest alignment.
    constexpr std::size_t align = alignof(std::max_align_t);
    // Rounds up to a multiple of the alignment: a size of 8 with an alignment of 16 gives 16.
    constexpr std::size_t head = (sizeof(PoolChunk) + align - 1) / align * align;
    auto* chunk = static_cast<PoolChunk*>(std::malloc(head + blockSize * count));
    if (chunk == nullptr) {
        return false;
    }
    chunk->next = state.chunks;
    state.chunks = chunk;
    state.blocks += count;
    // Chunks double from 16 blocks to 32, 64 and so on, and stay at 1024 once there.
    state.chunkBlocks = count * 2 < kMaxChunkBlocks ? count * 2 : kMaxChunkBlocks;
    auto* first = reinterpret_cast<unsigned char*>(chunk) + head;
    PoolBlock** link = &state.freeList;
    for (std::size_t i = 0; i < count; ++i) {
        auto* block = reinterpret_cast<PoolBlock*>(first + i * blockSize);
        while (*link != nullptr && Before(*link, block)) {
            link = &(*link)->next;
        }
        block->next = *link;
        *link = block;
        // The next block lies higher in memory, so the search goes on from here and one pass over
        // the list merges the whole chunk.
        link = &block->next;
    }
    return true;
}

} // namespace

// The size matters only when the pool grows, so every call on one state must pass the same
// blockSize.
void* PoolAllocate(PoolState& state, std::size_t blockSize) {
    if (state.freeList == nullptr && !Grow(state, blockSize)) {
        throw std::bad_alloc();
    }
    PoolBlock* block = state.freeList;
    state.freeList = block->next;
    ++state.used;
    return block;
}

void PoolFree(PoolState& state, void* pointer) {
    auto* block = static_cast<PoolBlock*>(pointer);
    PoolBlock** link = &state.freeList;
    while (*link != nullptr && Before(*link, block)) {
        link = &(*link)->next;
    }
    block->next = *link;
    *link = block;
    --state.used;
    if (state.used == 0 && state.exiting) {
        FreeChunks(state);
    }
}

void PoolExit(PoolState& state) {
    state.exiting = true;
    if (state.used == 0) {
        FreeChunks(state);
    }
}

} // namespace QZLib::detail
