/*
 * Loads and stores save-data containers: a magic, a version, then keyed records up to an end mark,
 * all passed through a mask filter on the way to or from disk. A host file is read through
 * HandleSource and the filter into SaveData::Read, which gathers the bytes for ReadBytes to parse
 * into nodes; a failure there throws read_error and leaves the container empty. Writing builds the
 * complete filtered image in memory before replacing the file, and reports failure by a log line
 * and false. m_nodes finds records by key, while m_order keeps their sequence.
 */
#include "engine/file/SaveData.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/file/NegFilter.h"
#include "platform/win32/FileSystem.h"

#include <boost/iostreams/concepts.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <cstring>
#include <istream>
#include <ostream>

namespace SaveDataLoader3 {

namespace {

// Builds the value low byte first, so neither host byte order nor alignment matters: the hex bytes
// 10 02 00 00 give 528.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutU32(std::ostream& out, std::uint32_t value) {
    const char bytes[4] = {
        static_cast<char>(value),
        static_cast<char>(value >> 8),
        static_cast<char>(value >> 16),
        static_cast<char>(value >> 24),
    };
    out.write(bytes, 4);
}

std::string KeyText(const CSaveDataKey& key) {
    return "[" + key.name + "] " + std::to_string(key.id);
}

} // namespace

void DataNode::Free() {
    m_payload.reset();
    m_payloadSize = 0;
}

// Reads a 4-byte size, then that many bytes. The size is checked against what is left before
// anything is allocated, so a damaged size cannot cause a huge allocation. An empty payload leaves
// m_payload null with size 0, and a throw leaves the node freed.
void DataNode::Read(QZLib::binary_istream& in, std::int32_t version) {
    Free();
    if (in.GetRemaining() < 4) {
        throw read_error("ends before the payload size");
    }
    const std::uint32_t size = U32(in.Skip(4));
    if (size > in.GetRemaining()) {
        throw read_error("payload size " + std::to_string(size) + " beyond the " +
                         std::to_string(in.GetRemaining()) + " bytes left");
    }
    if (size != 0) {
        m_payload = std::make_unique<unsigned char[]>(size);
        std::memcpy(m_payload.get(), in.Skip(size), size);
    }
    m_payloadSize = size;
    m_version = version;
}

void DataNode::GetReader(save_istream& out) const {
    out.Attach(m_payload.get(), m_payloadSize);
    out.Set(m_version);
}

// Emits what m_writer holds, not the payload filled by Read, in the layout Read expects: size
// first, then the bytes.
void DataNode::Write(std::ostream& out) const {
    PutU32(out, m_writer.GetSize());
    if (m_writer.GetSize() != 0) {
        out.write(reinterpret_cast<const char*>(m_writer.GetData()), m_writer.GetSize());
    }
}

SaveData::SaveData() : m_nodes(11) {
    m_nodes.max_load_factor(1.0f);
}

void SaveData::Clear() {
    m_nodes.clear();
    m_order.clear();
}

void SaveData::Read(std::istream& in) {
    std::vector<unsigned char> bytes;
    char chunk[64 * 1024];
    for (;;) {
        in.read(chunk, sizeof(chunk));
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) {
            break;
        }
        if (bytes.size() + n > kMaxFileSize) {
            Clear();
            throw read_error("larger than " + std::to_string(kMaxFileSize) + " bytes");
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // A broken stream also ends the loop with a count of 0, so it must be told from a normal end
    // before the bytes are parsed.
    if (in.bad()) {
        Clear();
        throw read_error("the file could not be read");
    }
    ReadBytes(bytes.data(), bytes.size());
}

void SaveData::ReadBytes(const unsigned char* data, std::size_t size) {
    Clear();
    try {
        if (size > kMaxFileSize) {
            throw read_error("larger than " + std::to_string(kMaxFileSize) + " bytes");
        }
        if (size < kMagicSize + 4) {
            throw read_error("shorter than the 20-byte header (" + std::to_string(size) +
                             " bytes)");
        }
        if (std::memcmp(data, kMagic, kMagicSize) != 0) {
            throw read_error("not a save-data container (another magic, or another mask)");
        }
        QZLib::binary_istream in(data, static_cast<std::uint32_t>(size));
        in.Skip(kMagicSize);
        m_version = static_cast<std::int32_t>(U32(in.Skip(4)));
        for (;;) {
            // Every round needs 8 bytes, a name length and an id, even for the end mark, so data
            // that merely runs out is an error and not an end. Bytes after the end mark are not
            // looked at.
            if (in.GetRemaining() < 8) {
                throw read_error("ends before the end mark, at byte " +
                                 std::to_string(in.GetPosition()));
            }
            const std::uint32_t nameLength = U32(in.Skip(4));
            const auto id = static_cast<std::int32_t>(U32(in.Skip(4)));
            if (nameLength == 0) {
                // The end mark; its id means nothing.
                break;
            }
            if (nameLength > in.GetRemaining()) {
                throw read_error("name length " + std::to_string(nameLength) + " beyond the " +
                                 std::to_string(in.GetRemaining()) + " bytes left");
            }
            CSaveDataKey key(
                std::string(reinterpret_cast<const char*>(in.Skip(nameLength)), nameLength), id);
            // The name is not empty here, so null can only mean that the key is already present.
            DataNode* node = CreateNode(key);
            if (node == nullptr) {
                throw read_error("repeated key " + KeyText(key));
            }
            try {
                node->Read(in, m_version);
            } catch (const read_error& e) {
                throw read_error("record " + KeyText(key) + ": " + e.what());
            }
        }
    } catch (...) {
        // Drops the records already parsed, whatever the exception, so a caller never sees half a
        // file.
        Clear();
        throw;
    }
}

void SaveData::Write(std::ostream& out) const {
    out.write(kMagic, kMagicSize);
    PutU32(out, static_cast<std::uint32_t>(m_version));
    // Follows m_order rather than the hash map, so records come out in the order CreateNode added
    // them. Each key there must have its node in m_nodes, since the lookup result is used
    // unchecked.
    for (const CSaveDataKey& key : m_order) {
        PutU32(out, static_cast<std::uint32_t>(key.name.size()));
        PutU32(out, static_cast<std::uint32_t>(key.id));
        out.write(key.name.data(), static_cast<std::streamsize>(key.name.size()));
        m_nodes.find(key)->second->Write(out);
    }
    PutU32(out, 0);
    PutU32(out, 0);
}

std::uint64_t SaveData::GetFileSize() const {
    // Must mirror Write: 20 bytes of header and 8 of end mark make 28 for an empty container, and
    // each record adds 12 for name length, id and payload size. A 5-byte name with a 100-byte
    // payload gives 28 + 117 = 145.
    std::uint64_t size = kMagicSize + 4 + 8;
    for (const CSaveDataKey& key : m_order) {
        size += 12 + key.name.size() + m_nodes.find(key)->second->GetWrittenSize();
    }
    return size;
}

DataNode* SaveData::CreateNode(const CSaveDataKey& key) {
    // An empty name is refused because a name length of 0 marks the end of the records.
    if (key.name.empty() || m_nodes.find(key) != m_nodes.end()) {
        return nullptr;
    }
    // The map holds each node through a unique_ptr, so the returned pointer stays valid when later
    // inserts rehash the map; Clear ends it.
    DataNode* node = m_nodes.emplace(key, std::make_unique<DataNode>()).first->second.get();
    m_order.push_back(key);
    return node;
}

void SaveData::GetReader(const CSaveDataKey& key, save_istream& out) const {
    DataNode* node = FindNode(key);
    if (node == nullptr) {
        throw read_error("no record " + KeyText(key));
    }
    node->GetReader(out);
}

DataNode* SaveData::FindNode(const CSaveDataKey& key) const {
    auto it = m_nodes.find(key);
    return it != m_nodes.end() ? it->second.get() : nullptr;
}

} // namespace SaveDataLoader3

namespace {

using SaveDataLoader3::read_error;

void LogLine(const char* format, const std::string& name) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::PeekInstance()) {
        log->Write(format, name.c_str());
    }
}

// A boost.iostreams source over an open file; a failed read ends the data and is remembered.
class HandleSource : public boost::iostreams::source {
public:
    // Pushing a device copies it into the stream, so the failure flag lives with the caller and is
    // reached by pointer.
    HandleSource(HANDLE file, bool* failed) : m_file(file), m_failed(failed) {}
    std::streamsize read(char* s, std::streamsize n) {
        DWORD read = 0;
        if (!ReadFile(m_file, s, static_cast<DWORD>(n), &read, nullptr)) {
            *m_failed = true;
            return -1;
        }
        // boost.iostreams takes -1 as the end of the data, while ReadFile reports the end by
        // succeeding with 0 bytes.
        return read != 0 ? static_cast<std::streamsize>(read) : -1;
    }

private:
    HANDLE m_file;
    bool* m_failed;
};

void ReadHostFile(const std::string& path, const std::string& shown,
                  SaveDataLoader3::SaveData& data, unsigned char mask) {
    data.Clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw read_error(shown + ": cannot be opened");
    }
    // Declared before the stream and so destroyed after it; it closes the handle on every way out,
    // throws included.
    struct Closer {
        HANDLE file;
        ~Closer() { CloseHandle(file); }
    } closer{file};
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (high != 0 || low > SaveDataLoader3::SaveData::kMaxFileSize) {
        throw read_error(shown + ": larger than " +
                         std::to_string(SaveDataLoader3::SaveData::kMaxFileSize) + " bytes");
    }
    bool failed = false;
    boost::iostreams::filtering_istream in;
    in.push(neg_ifilter(mask));
    in.push(HandleSource(file, &failed));
    try {
        data.Read(in);
        // HandleSource turns a read error into an end of data, so a parse can succeed in spite of
        // one; the flag catches that.
        if (failed) {
            throw read_error("the file could not be read");
        }
    } catch (const read_error& e) {
        data.Clear();
        throw read_error(shown + ": " + e.what());
    }
}

bool WriteHostFile(const std::string& path, const std::string& shown,
                   const SaveDataLoader3::SaveData& data, unsigned char mask) {
    if (data.GetFileSize() > SaveDataLoader3::SaveData::kMaxFileSize) {
        // It could never be read back; the old file is worth more.
        LogLine("Failed to write the save data file [%s]: larger than a read accepts\n", shown);
        return false;
    }
    std::vector<char> bytes = ScrambleSaveData(data, mask);
    if (!qzplatform::WriteFileReplacing(path, bytes.data(), bytes.size())) {
        LogLine("Failed to write the save data file [%s]; the old file is kept\n", shown);
        return false;
    }
    return true;
}

} // namespace

std::vector<char> ScrambleSaveData(const SaveDataLoader3::SaveData& data, unsigned char mask) {
    std::vector<char> bytes;
    {
        // The inner block destroys the stream, which flushes and closes the chain, before bytes is
        // returned.
        boost::iostreams::filtering_ostream out;
        out.push(neg_ofilter(mask));
        out.push(boost::iostreams::back_inserter(bytes));
        data.Write(out);
        out.flush();
    }
    return bytes;
}

bool WriteSaveDataHostFile(const std::string& path, const SaveDataLoader3::SaveData& data,
                           unsigned char mask) {
    return WriteHostFile(path, path, data, mask);
}

bool WriteSaveDataFile(const char* name, const SaveDataLoader3::SaveData& data,
                       unsigned char mask) {
    const std::string shown = name != nullptr ? name : "";
    qzplatform::HostPath host = qzplatform::HostPathFor(GetApplicationFolder(), shown);
    // Only Refused stops a write; any other status goes on, whereas ReadSaveDataFile accepts
    // nothing but Ok.
    if (host.status == qzplatform::PathStatus::Refused) {
        LogLine("Failed to write the save data file [%s]: refused file name\n", shown);
        return false;
    }
    return WriteHostFile(host.path, shown, data, mask);
}

void ReadSaveDataHostFile(const std::string& path, SaveDataLoader3::SaveData& data,
                          unsigned char mask) {
    ReadHostFile(path, path, data, mask);
}

void ReadSaveDataFile(const char* name, SaveDataLoader3::SaveData& data, unsigned char mask) {
    const std::string shown = name != nullptr ? name : "";
    qzplatform::HostPath host = qzplatform::HostPathFor(GetApplicationFolder(), shown);
    if (host.status != qzplatform::PathStatus::Ok) {
        // Emptied here too, so that a failure before ReadHostFile leaves no old records behind,
        // just as one inside it does.
        data.Clear();
        throw read_error(shown + ": cannot be opened");
    }
    ReadHostFile(host.path, shown, data, mask);
}
