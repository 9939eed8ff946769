/*
 * Replaces the global allocation operators with malloc-backed ones that can record the largest
 * request, and implements the helpers for the state singletons, the settings file and save
 * containers. A ScopedAllocationProbe clears and switches on the two atomics that Allocate reads,
 * so the record covers the whole process and not one thread. PutConfigFile and ConfigFileBytes
 * apply the same mask, which lets tests work on plain bytes while the disk holds scrambled ones.
 */
#include "tests/game/state/StateTestSupport.h"

#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "game/app/AppCommonInfo.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "generated/BuildKeys.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

namespace {

std::atomic<bool> g_probing{false};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t n) {
    if (g_probing.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once n is stored or another thread has
        // recorded at least as much. With 100 recorded, a request for 300 replaces it and one for
        // 50 does not.
        while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
        }
    }
    // malloc(0) may return null, which the check below would take for exhausted memory.
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// The exception has to be caught here: leaving a noexcept function with it would end the program.
void* AllocateNoThrow(std::size_t n) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// Every plain form of operator new and delete, so a probe sees each request and every pointer
// goes back the way it came.
void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(n);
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace qztest {

void ReleaseStateSingletons() {
    CQZSingleton<CConfigDataManager>::Release();
    CQZSingleton<CGameFlagsManager>::Release();
    CQZSingleton<CGameParameterManager>::Release();
    CQZSingleton<CAppCommonInfo>::Release();
}

void StateTest::PutConfigFile(const Bytes& plain) const {
    Bytes scrambled = plain;
    // XOR with the same mask undoes itself, so ConfigFileBytes gets the plain bytes back with an
    // identical loop.
    for (unsigned char& c : scrambled) {
        c ^= kScrambleMask;
    }
    m_folder.Put("cfg.cfg", scrambled);
}

std::string StateTest::ConfigFilePath() const {
    return GetApplicationFolder() + "cfg.cfg";
}

std::string StateTest::ConfigFileRaw() const {
    return FileExists(ConfigFilePath()) ? ReadFile(ConfigFilePath()) : std::string();
}

Bytes StateTest::ConfigFileBytes() const {
    std::string raw = ConfigFileRaw();
    Bytes plain(raw.begin(), raw.end());
    for (unsigned char& c : plain) {
        c ^= kScrambleMask;
    }
    return plain;
}

ScopedAllocationProbe::ScopedAllocationProbe() {
    // Cleared before probing starts, so no earlier record remains. Probes share this one value: a
    // second one started inside the first resets it, and whichever ends first stops the recording
    // for both.
    g_largest = 0;
    g_probing = true;
}

ScopedAllocationProbe::~ScopedAllocationProbe() {
    g_probing = false;
}

std::size_t ScopedAllocationProbe::Largest() const {
    return g_largest.load();
}

std::unique_ptr<SaveDataLoader3::SaveData> ReadBack(const SaveDataLoader3::SaveData& data) {
    std::ostringstream out(std::ios::binary);
    data.Write(out);
    // The named string keeps the buffer alive until ReadBytes is done; a pointer into a temporary
    // str() would dangle by then.
    const std::string bytes = out.str();
    auto read = std::make_unique<SaveDataLoader3::SaveData>();
    read->ReadBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return read;
}

} // namespace qztest
