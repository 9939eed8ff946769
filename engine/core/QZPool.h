#pragma once
// Pooled allocation for a class: a class deriving from QZPool<T> is made from fixed-size
// blocks of its own pool, so objects that come and go do not touch the general heap. The free
// list is kept in address order and allocation takes its first block; the pool grows by a
// chunk when the list is empty. Main thread only.
//
// The pool's state is plain data that no destructor touches, so an object deleted during the
// program's teardown still finds it; its chunks are freed at exit once no block is in use
// (at the latest when the last one comes back), so LeakSanitizer has nothing to report.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace QZLib {

namespace detail {

struct PoolBlock {
    PoolBlock* next;
};

struct PoolChunk {
    PoolChunk* next;
};

struct PoolState {
    PoolBlock* freeList;
    PoolChunk* chunks;
    std::size_t used;
    std::size_t blocks;
    std::size_t chunkBlocks;
    bool exiting;
};

void* PoolAllocate(PoolState& state, std::size_t blockSize);
void PoolFree(PoolState& state, void* block);
// At exit: frees the chunks now, or when the last block comes back.
void PoolExit(PoolState& state);

} // namespace detail

template <class T>
class QZPool {
public:
    static void* operator new(std::size_t size) {
        (void)&s_exit;
        if (size != sizeof(T)) {
            return ::operator new(size);
        }
        return detail::PoolAllocate(s_state, kBlockSize);
    }
    static void operator delete(void* pointer, std::size_t size) {
        if (pointer == nullptr) {
            return;
        }
        if (size != sizeof(T)) {
            ::operator delete(pointer);
            return;
        }
        detail::PoolFree(s_state, pointer);
    }

    // Blocks handed out, and blocks the pool holds.
    static std::size_t UsedBlocks() { return s_state.used; }
    static std::size_t PoolBlocks() { return s_state.blocks; }

protected:
    QZPool() = default;
    ~QZPool() = default;

private:
    // Only T itself is pooled; a class derived from T goes to the general heap.
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kBlockSize =
        ((sizeof(T) > sizeof(detail::PoolBlock) ? sizeof(T) : sizeof(detail::PoolBlock)) +
         kAlign - 1) /
        kAlign * kAlign;

    struct Exit {
        constexpr Exit() = default;
        ~Exit() { detail::PoolExit(s_state); }
    };

    static constinit inline detail::PoolState s_state{nullptr, nullptr, 0, 0, 0, false};
    static inline Exit s_exit;
};

} // namespace QZLib
