/*
 * Replaces the plain allocation operators with malloc and free, and counts requests in one atomic
 * that NewCount reads. The total only grows, so a caller compares two readings.
 */
#include "bench/support/NewCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> g_news{0};

void* Allocate(std::size_t size) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be thrown as bad_alloc, so an empty request takes one
    // byte.
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

std::uint64_t qzbench::NewCount() {
    return g_news.load(std::memory_order_relaxed);
}

// Every plain form, each allocation counted, every pointer back the way it came.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
