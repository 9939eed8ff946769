/*
 * Keeps a registry of objects for each tag, one for save data and one for configuration, and runs
 * saving and loading over it. Objects enter through Register and leave in their destructor; the
 * registry holds plain pointers and owns none of them. A save or load walks a copied, ordered list
 * and handles one record per object, matched by key. Loading makes three passes: all before-load
 * hooks, all loads, all after-load hooks.
 */
#include "game/state/SavedObject.h"

#include <algorithm>
#include <stdexcept>

// Never deleted, so objects with static lifetime can still call Erase from their destructors while
// the process exits.
template <class Tag>
CSavedObjectRegistry<Tag>& CSavedObjectRegistry<Tag>::Get() {
    // Reachable through this pointer until the process ends, so no leak is reported.
    static CSavedObjectRegistry* registry = new CSavedObjectRegistry();
    return *registry;
}

// An object set under a key already present takes over the old entry's sequence, and so its place
// in the walk. The one it replaces is not told.
template <class Tag>
void CSavedObjectRegistry<Tag>::Set(const CSaveDataKey& key, ISavedObject<Tag>* object) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        it->second.object = object;
        return;
    }
    m_entries.emplace(key, Entry{object, m_nextSequence++});
}

// The object is compared as well as the key: if B has replaced A under the same key, A's
// destructor must not remove B.
template <class Tag>
void CSavedObjectRegistry<Tag>::Erase(const CSaveDataKey& key, const ISavedObject<Tag>* object) {
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->second.object == object) {
        m_entries.erase(it);
    }
}

template <class Tag>
ISavedObject<Tag>* CSavedObjectRegistry<Tag>::Find(const CSaveDataKey& key) const {
    auto it = m_entries.find(key);
    return it != m_entries.end() ? it->second.object : nullptr;
}

// Sorts by bucket ascending and, within a bucket, latest registration first. Sequences 0, 1, 2 in
// buckets 2, 1, 1 come out as 2, 1, 0. Sequences are unique, so the order has no ties. The result
// is a copy, which lets callers change the registry while going through it.
template <class Tag>
std::vector<std::pair<CSaveDataKey, ISavedObject<Tag>*>>
CSavedObjectRegistry<Tag>::WalkOrder() const {
    struct Item {
        std::uint32_t bucket;
        std::uint64_t sequence;
        // Points into m_entries, which does not change before the keys are copied into the result.
        const CSaveDataKey* key;
        ISavedObject<Tag>* object;
    };
    std::vector<Item> items;
    items.reserve(m_entries.size());
    for (const auto& [key, entry] : m_entries) {
        items.push_back({BucketOf(key), entry.sequence, &key, entry.object});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.bucket != b.bucket ? a.bucket < b.bucket : a.sequence > b.sequence;
    });
    std::vector<std::pair<CSaveDataKey, ISavedObject<Tag>*>> order;
    order.reserve(items.size());
    for (const Item& item : items) {
        order.emplace_back(*item.key, item.object);
    }
    return order;
}

// The derived part is already gone at this point; Erase only compares the address.
template <class Tag>
ISavedObject<Tag>::~ISavedObject() {
    if (m_registered) {
        CSavedObjectRegistry<Tag>::Get().Erase(GetKey(), this);
    }
}

template <class Tag>
void ISavedObject<Tag>::Register(const std::string& name, std::int32_t id) {
    CSavedObjectRegistry<Tag>& registry = CSavedObjectRegistry<Tag>::Get();
    // The old entry has to go before m_name and m_id change, because GetKey must still give the
    // old key here. Registering again under the same key skips this, and Set takes the key back if
    // another object had replaced this one.
    if (m_registered && (m_name != name || m_id != id)) {
        registry.Erase(GetKey(), this);
    }
    m_name = name;
    m_id = id;
    m_registered = true;
    registry.Set(GetKey(), this);
}

// A second record under one key throws instead of overwriting the first; SaveGame catches that and
// writes no file.
template <class Tag>
void SaveObjectNode(ISavedObject<Tag>& object, SaveDataLoader3::SaveData& data) {
    const CSaveDataKey key = object.GetKey();
    SaveDataLoader3::DataNode* node = data.CreateNode(key);
    if (node == nullptr) {
        throw std::runtime_error("the record [" + key.name + "] " + std::to_string(key.id) +
                                 " is in the container already");
    }
    object.Save(node->GetWriter());
}

template <class Tag>
void LoadObjectNode(ISavedObject<Tag>& object, const SaveDataLoader3::SaveData& data) {
    const CSaveDataKey key = object.GetKey();
    SaveDataLoader3::save_istream in;
    data.GetReader(key, in);
    // Only read_error is given the record's name, as in "record [SnapImage] 0: ..."; other
    // exceptions pass through unchanged.
    try {
        object.Load(in, in.Get());
    } catch (const SaveDataLoader3::read_error& e) {
        // The owner's reason, with the record it came from.
        throw SaveDataLoader3::read_error("record [" + key.name + "] " + std::to_string(key.id) +
                                          ": " + e.what());
    }
}

namespace {

template <class Tag, class Visit>
void WalkRegistry(Visit visit) {
    CSavedObjectRegistry<Tag>& registry = CSavedObjectRegistry<Tag>::Get();
    // Objects registered during the pass wait for the next walk; one dropped or replaced
    // during it is not visited.
    for (const auto& [key, object] : registry.WalkOrder()) {
        // An earlier visit may have destroyed this object, leaving a stale pointer in the copied
        // list. Find compares the pointer without following it, so the check has to come before
        // the dereference.
        if (registry.Find(key) == object) {
            visit(*object);
        }
    }
}

template <class Tag>
void SaveRegistered(SaveDataLoader3::SaveData& data) {
    data.SetVersion(0);
    // An exception from one object stops the walk and leaves data partly filled, so the caller
    // should discard it.
    WalkRegistry<Tag>([&](ISavedObject<Tag>& object) { SaveObjectNode(object, data); });
}

// Separate passes mean no object loads before all the before-load hooks have run, and an
// after-load hook can count on the other objects being loaded. Each pass takes a new list, so an
// object registered by a before-load hook is loaded without its own having run. An exception skips
// everything that follows, after-load hooks included.
template <class Tag>
void LoadRegistered(const SaveDataLoader3::SaveData& data) {
    WalkRegistry<Tag>([](ISavedObject<Tag>& object) { object.BeforeLoad(); });
    WalkRegistry<Tag>([&](ISavedObject<Tag>& object) { LoadObjectNode(object, data); });
    WalkRegistry<Tag>([](ISavedObject<Tag>& object) { object.AfterLoad(); });
}

} // namespace

void SaveRegisteredObjects(SaveDataLoader3::SaveData& data) {
    SaveRegistered<_tagSaveData>(data);
}

void LoadRegisteredObjects(const SaveDataLoader3::SaveData& data) {
    LoadRegistered<_tagSaveData>(data);
}

// Works on the configuration registry alone; the game's saved objects are not visited.
void SaveRegisteredConfigObjects(SaveDataLoader3::SaveData& data) {
    SaveRegistered<_tagConfigData>(data);
}

void LoadRegisteredConfigObjects(const SaveDataLoader3::SaveData& data) {
    LoadRegistered<_tagConfigData>(data);
}

// The template bodies are in this source file, so other sources can link only against the tags
// instantiated here. A new tag needs its own line in each group.
template class CSavedObjectRegistry<_tagSaveData>;
template class CSavedObjectRegistry<_tagConfigData>;
template class ISavedObject<_tagSaveData>;
template class ISavedObject<_tagConfigData>;
template void SaveObjectNode(ISavedObject<_tagSaveData>&, SaveDataLoader3::SaveData&);
template void SaveObjectNode(ISavedObject<_tagConfigData>&, SaveDataLoader3::SaveData&);
template void LoadObjectNode(ISavedObject<_tagSaveData>&, const SaveDataLoader3::SaveData&);
template void LoadObjectNode(ISavedObject<_tagConfigData>&, const SaveDataLoader3::SaveData&);
