#include "tools/save/SaveContainerWriter.h"

#include "platform/win32/CodePage.h"
#include "tools/scenario/Cp932Text.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qztools {

namespace {

void PutU32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

} // namespace

bool WriteContainer(const std::vector<SaveRecord>& records, const std::string& hostPath,
                    unsigned char mask, std::string& error) {
    SaveDataLoader3::SaveData data;
    data.SetVersion(0);
    for (const SaveRecord& record : records) {
        SaveDataLoader3::DataNode* node = data.CreateNode(CSaveDataKey(record.name, record.id));
        if (node == nullptr) {
            error = "key \"" + qzplatform::Cp932ToUtf8(record.name) + "\" " +
                    std::to_string(record.id) + " is empty or given twice";
            return false;
        }
        node->GetWriter().Write(record.payload.data(),
                                static_cast<std::uint32_t>(record.payload.size()));
    }
    if (!WriteSaveDataHostFile(hostPath, data, mask)) {
        error = "cannot write \"" + hostPath + "\"";
        return false;
    }
    return true;
}

std::string DumpRecordLine(const SaveDataLoader3::SaveData& data, const CSaveDataKey& key) {
    return qzplatform::Cp932ToUtf8(key.name) + " " + std::to_string(key.id) + " " +
           std::to_string(data.FindNode(key)->GetPayloadSize()) + "\n";
}

std::string DumpContainer(const SaveDataLoader3::SaveData& data) {
    std::string out;
    for (const CSaveDataKey& key : data.GetKeys()) {
        out += DumpRecordLine(data, key);
    }
    return out;
}

bool ParseRecordArgument(const std::string& argument, SaveRecord& record, std::string& error) {
    const std::string::size_type equals = argument.find('=');
    const std::string::size_type colon =
        equals == std::string::npos ? std::string::npos : argument.rfind(':', equals);
    if (colon == std::string::npos || colon == 0) {
        error = "\"" + argument + "\" is not NAME:ID=FILE";
        return false;
    }
    const std::string name = argument.substr(0, colon);
    const std::string id = argument.substr(colon + 1, equals - colon - 1);
    const std::string file = argument.substr(equals + 1);
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(id.c_str(), &end, 10);
    if (id.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) {
        error = "\"" + argument + "\": the id must be a 32-bit integer";
        return false;
    }
    std::string bad;
    record.name.clear();
    if (!Utf8ToCp932Exact(name, record.name, bad)) {
        error = "\"" + argument + "\": the name has no code page 932 form";
        return false;
    }
    record.id = static_cast<std::int32_t>(value);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read \"" + file + "\"";
        return false;
    }
    record.payload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

RawSaveRecord MakeRawRecord(const std::string& name, std::int32_t id, const Bytes& payload) {
    return RawSaveRecord{static_cast<std::uint32_t>(name.size()), id, name,
                         static_cast<std::uint32_t>(payload.size()), payload};
}

Bytes LayOutContainer(const RawSaveContainer& container) {
    Bytes out(container.magic.begin(), container.magic.end());
    PutU32(out, container.version);
    for (const RawSaveRecord& r : container.records) {
        PutU32(out, r.nameLength);
        PutU32(out, static_cast<std::uint32_t>(r.id));
        out.insert(out.end(), r.name.begin(), r.name.end());
        PutU32(out, r.payloadSize);
        out.insert(out.end(), r.payload.begin(), r.payload.end());
    }
    if (container.endMark) {
        PutU32(out, 0);
        PutU32(out, 0);
    }
    return out;
}

Bytes ScrambleBytes(Bytes bytes, unsigned char mask) {
    for (unsigned char& c : bytes) {
        c ^= mask;
    }
    return bytes;
}

} // namespace qztools
