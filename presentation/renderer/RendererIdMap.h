#pragma once
// The renderer registry's map from id to (kind, list index). Its order of iteration decides
// the order renderers are submitted in, which a layer keeps for equal depths, and a loaded
// game must draw as the saved one did; so it is a hash map of a fixed, known shape rather than
// a library's: bucket = id % bucket count, 11 buckets to start, a new id at the front of its
// bucket's chain, iteration bucket by bucket in ascending order and along each chain. Past one
// entry per bucket it grows to the next of 17, 29, 37, 53, ..., every chain keeping the
// relative order its entries had.

#include <cstddef>
#include <cstdint>
#include <vector>

class CRendererIdMap {
public:
    struct Entry {
        uint32_t id;
        uint32_t kind;
        uint32_t index;
    };

    static constexpr size_t kInitialBuckets = 11;

    CRendererIdMap() { Clear(); }

    // No entry, kInitialBuckets buckets.
    void Clear();
    // The id's entry: a new id goes to the front of its chain, a known one keeps its place.
    void Set(uint32_t id, uint32_t kind, uint32_t index);
    // The same with a new id at the back of its chain, as a map is rebuilt in its saved
    // order; Reserve for all of them first, so no growth reorders the chains on the way.
    void Append(uint32_t id, uint32_t kind, uint32_t index);
    // The buckets the map would have grown to by n entries.
    void Reserve(size_t n);
    // Null for an id not in the map.
    const Entry* Find(uint32_t id) const;

    size_t Size() const { return m_size; }
    size_t BucketCount() const { return m_buckets.size(); }

    template <class Visit>
    void ForEach(Visit visit) const {
        for (const std::vector<Entry>& chain : m_buckets) {
            for (const Entry& entry : chain) {
                visit(entry);
            }
        }
    }

private:
    Entry* FindMutable(uint32_t id);
    void Insert(uint32_t id, uint32_t kind, uint32_t index, bool front);
    void Rehash(size_t buckets);

    std::vector<std::vector<Entry>> m_buckets;
    size_t m_size = 0;
};
