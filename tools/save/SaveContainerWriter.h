#pragma once
// Save-data containers for tests and tools: written through the engine's own container, or
// laid out raw (any lengths, repeated keys, no end mark) to make malformed files.

#include "engine/file/SaveData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qztools {

using Bytes = std::vector<unsigned char>;

struct SaveRecord {
    std::string name; // code page 932
    std::int32_t id = 0;
    Bytes payload;
};

// The records through SaveDataLoader3::SaveData and the engine's file write. False, with the
// reason in error, for a repeated key, an empty name or a failed write.
bool WriteContainer(const std::vector<SaveRecord>& records, const std::string& hostPath,
                    unsigned char mask, std::string& error);
// One line per record in file order: "name id payload-size", the name in UTF-8.
std::string DumpContainer(const SaveDataLoader3::SaveData& data);
// The line of one record of data.
std::string DumpRecordLine(const SaveDataLoader3::SaveData& data, const CSaveDataKey& key);
// NAME:ID=FILE (NAME in UTF-8, the last ':' before the first '=' ends it), FILE read whole.
bool ParseRecordArgument(const std::string& argument, SaveRecord& record, std::string& error);

// A record as it will be laid out, field by field.
struct RawSaveRecord {
    std::uint32_t nameLength = 0;
    std::int32_t id = 0;
    std::string name;
    std::uint32_t payloadSize = 0;
    Bytes payload;
};

struct RawSaveContainer {
    std::string magic = "_SAVE_DATA_FILE_";
    std::uint32_t version = 0;
    std::vector<RawSaveRecord> records;
    bool endMark = true;
};

// A record whose lengths match its bytes.
RawSaveRecord MakeRawRecord(const std::string& name, std::int32_t id, const Bytes& payload);
// The plain bytes, exactly as the fields say.
Bytes LayOutContainer(const RawSaveContainer& container);
// Every byte XOR mask, as the file holds it.
Bytes ScrambleBytes(Bytes bytes, unsigned char mask);

} // namespace qztools
