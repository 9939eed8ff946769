/*
 * Searches, fills and regrows the chained table. Set and Append share Insert, which puts a new id
 * at one end or the other of its chain; growth goes through BucketsFor and Rehash. The
 * constructor's Clear gives the table its first 11 buckets, without which the modulo in a lookup
 * would divide by zero.
 */
#include "presentation/renderer/RendererIdMap.h"

#include <iterator>

namespace {

// The bucket counts after the first 11.
constexpr size_t kGrowth[] = {
    17,        29,        37,        53,         67,          79,         97,       131,
    193,       257,       389,       521,        769,         1031,       1543,     2053,
    3079,      6151,      12289,     24593,      49157,       98317,      196613,   393241,
    786433,    1572869,   3145739,   6291469,    12582917,    25165843,   50331653, 100663319,
    201326611, 402653189, 805306457, 1610612741, 3221225473u, 4294967291u};

// The fewest buckets the sequence reaches that hold n entries at one per bucket.
size_t BucketsFor(size_t n) {
    if (n <= CRendererIdMap::kInitialBuckets) {
        return CRendererIdMap::kInitialBuckets;
    }
    // The first count not below n wins: 12 entries give 17 buckets, 40 give 53. A larger n than
    // the last count gets that last count.
    for (size_t count : kGrowth) {
        if (count >= n) {
            return count;
        }
    }
    return kGrowth[std::size(kGrowth) - 1];
}

} // namespace

void CRendererIdMap::Clear() {
    m_buckets.assign(kInitialBuckets, {});
    m_size = 0;
}

CRendererIdMap::Entry* CRendererIdMap::FindMutable(uint32_t id) {
    for (Entry& entry : m_buckets[id % m_buckets.size()]) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

const CRendererIdMap::Entry* CRendererIdMap::Find(uint32_t id) const {
    return const_cast<CRendererIdMap*>(this)->FindMutable(id);
}

void CRendererIdMap::Insert(uint32_t id, uint32_t kind, uint32_t index, bool front) {
    // A known id is overwritten where it stands, so naming it again does not move it in the draw
    // order.
    if (Entry* known = FindMutable(id)) {
        known->kind = kind;
        known->index = index;
        return;
    }
    // Growth comes before the chain is picked, as Rehash changes the bucket count and replaces the
    // chains. The 12th id moves the table from 11 to 17 buckets.
    if (m_size + 1 > m_buckets.size()) {
        Rehash(BucketsFor(m_size + 1));
    }
    std::vector<Entry>& chain = m_buckets[id % m_buckets.size()];
    chain.insert(front ? chain.begin() : chain.end(), Entry{id, kind, index});
    ++m_size;
}

void CRendererIdMap::Set(uint32_t id, uint32_t kind, uint32_t index) {
    Insert(id, kind, index, true);
}

void CRendererIdMap::Append(uint32_t id, uint32_t kind, uint32_t index) {
    Insert(id, kind, index, false);
}

void CRendererIdMap::Reserve(size_t n) {
    const size_t buckets = BucketsFor(n);
    if (buckets > m_buckets.size()) {
        Rehash(buckets);
    }
}

void CRendererIdMap::Rehash(size_t buckets) {
    std::vector<std::vector<Entry>> grown(buckets);
    // Entries are taken in the old iteration order and added at the back, so those that meet in a
    // new chain follow that order.
    ForEach([&](const Entry& entry) { grown[entry.id % buckets].push_back(entry); });
    m_buckets.swap(grown);
}
