#pragma once
// Objects that write and read their own record of a save game (_tagSaveData) or of "cfg.cfg"
// (_tagConfigData). Each registers itself under a key in its tag's registry; saving and
// loading walk the registry and put one record per key into a save-data container.
//
// Walk order: the key's 32-bit hash modulo 11 ascending, and within one such bucket the most
// recently registered key first. So "WindowManager" loads after every other save record, and
// the config records go Readed, Config, CGShown. The order is computed from the keys, never
// taken from a hash map's iteration.

#include "engine/file/SaveData.h"
#include "engine/file/SaveDataKey.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct _tagSaveData {};
struct _tagConfigData {};

template <class Tag>
class ISavedObject;

// One registry per tag, built on first use and never destroyed: managers erase their keys in
// their destructors during static destruction.
template <class Tag>
class CSavedObjectRegistry {
public:
    static constexpr std::uint32_t kBuckets = 11;

    static CSavedObjectRegistry& Get();

    // registry[key] := object. A key already present keeps its place in the walk.
    void Set(const CSaveDataKey& key, ISavedObject<Tag>* object);
    // Only while the key maps to object.
    void Erase(const CSaveDataKey& key, const ISavedObject<Tag>* object);
    ISavedObject<Tag>* Find(const CSaveDataKey& key) const;
    // Every key with its object, in walk order.
    std::vector<std::pair<CSaveDataKey, ISavedObject<Tag>*>> WalkOrder() const;
    std::size_t GetCount() const { return m_entries.size(); }

    static std::uint32_t BucketOf(const CSaveDataKey& key) { return key.Hash() % kBuckets; }

private:
    CSavedObjectRegistry() = default;

    struct Entry {
        ISavedObject<Tag>* object;
        std::uint64_t sequence;
    };
    struct KeyLess {
        bool operator()(const CSaveDataKey& a, const CSaveDataKey& b) const {
            return a.id != b.id ? a.id < b.id : a.name < b.name;
        }
    };
    std::map<CSaveDataKey, Entry, KeyLess> m_entries;
    std::uint64_t m_nextSequence = 0;
};

template <class Tag>
class ISavedObject {
public:
    ISavedObject() = default;
    ISavedObject(const ISavedObject&) = delete;
    ISavedObject& operator=(const ISavedObject&) = delete;
    // Erases the key while the registry still maps it to this object.
    virtual ~ISavedObject();

    // Drops this object's earlier key if it still maps here, then registry[key] := this.
    virtual void Register(const std::string& name, std::int32_t id);
    virtual void Save(SaveDataLoader3::save_ostream& out) = 0;
    // Throws SaveDataLoader3::read_error on a malformed record.
    virtual void Load(SaveDataLoader3::save_istream& in, std::int32_t version) = 0;
    virtual void BeforeLoad() {}
    virtual void AfterLoad() {}

    CSaveDataKey GetKey() const { return CSaveDataKey(m_name, m_id); }
    bool IsRegistered() const { return m_registered; }

private:
    std::string m_name;
    std::int32_t m_id = 0;
    bool m_registered = false;
};

// The object's record into a new node of data; a key present already is an error
// (std::runtime_error).
template <class Tag>
void SaveObjectNode(ISavedObject<Tag>& object, SaveDataLoader3::SaveData& data);
// The object reads its record with the container's version; a key the container lacks, and a
// malformed record (its reason prefixed with the key), raise SaveDataLoader3::read_error.
template <class Tag>
void LoadObjectNode(ISavedObject<Tag>& object, const SaveDataLoader3::SaveData& data);

// Container version 0, then every registered object's record in walk order.
void SaveRegisteredObjects(SaveDataLoader3::SaveData& data);
// Every before-load hook, then every load, then every after-load hook, each pass in walk
// order. An error stops the walk where it is and travels on.
void LoadRegisteredObjects(const SaveDataLoader3::SaveData& data);
// The same over the config registry.
void SaveRegisteredConfigObjects(SaveDataLoader3::SaveData& data);
void LoadRegisteredConfigObjects(const SaveDataLoader3::SaveData& data);

extern template class CSavedObjectRegistry<_tagSaveData>;
extern template class CSavedObjectRegistry<_tagConfigData>;
extern template class ISavedObject<_tagSaveData>;
extern template class ISavedObject<_tagConfigData>;
