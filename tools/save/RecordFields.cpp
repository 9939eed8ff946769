#include "tools/save/RecordFields.h"

#include "engine/file/BitVector.h"
#include "platform/win32/CodePage.h"
#include "tools/save/SaveContainerWriter.h"

#include <boost/dynamic_bitset.hpp>

#include <bit>
#include <charconv>
#include <functional>
#include <map>

namespace qztools {

namespace {

using In = SaveDataLoader3::save_istream;

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

std::string SetBits(const boost::dynamic_bitset<>& bits) {
    std::string text;
    for (auto i = bits.find_first(); i != boost::dynamic_bitset<>::npos; i = bits.find_next(i)) {
        text += " " + Number(static_cast<std::int64_t>(i));
    }
    return text.empty() ? " none" : text;
}

void Need(bool ok, const std::string& what) {
    if (!ok) {
        throw SaveDataLoader3::read_error(what);
    }
}

void Config(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    Need(in.GetRemaining() >= 4 && count <= (in.GetRemaining() - 4) / 8,
         Number(count) + " pairs do not fit the payload");
    out += "  pairs " + Number(count) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto index = QZLib::ReadLE<std::int32_t>(in);
        const auto value = QZLib::ReadLE<std::int32_t>(in);
        out += "  value " + Number(index) + " = " + Number(value) + "\n";
    }
    out += "  screen mode " + Number(QZLib::ReadLE<std::int32_t>(in)) + "\n";
}

void CGShown(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::int32_t>(in);
    Need(count <= 0 || static_cast<std::uint32_t>(count) <= in.GetRemaining(),
         Number(count) + " names do not fit the payload");
    out += "  names " + Number(count) + "\n";
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        QZLib::ReadCString(name, in);
        out += "  name " + qzplatform::Cp932ToUtf8(name) + "\n";
    }
}

void Readed(In& in, std::string& out) {
    while (in.GetRemaining() != 0) {
        std::string file;
        QZLib::ReadCString(file, in);
        boost::dynamic_bitset<> bits;
        ReadBitVector(bits, in);
        const auto flag = QZLib::ReadLE<std::uint8_t>(in);
        out += "  file " + qzplatform::Cp932ToUtf8(file) + ": " +
               Number(static_cast<std::int64_t>(bits.size())) + " bits, set" + SetBits(bits) +
               "; flag " + Number(flag) + "\n";
    }
}

void GameFlags(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    const std::uint64_t bytes = (static_cast<std::uint64_t>(count) + 7) / 8;
    Need(bytes <= in.GetRemaining(), Number(count) + " flags do not fit the payload");
    const unsigned char* p = in.Skip(static_cast<std::uint32_t>(bytes));
    boost::dynamic_bitset<> flags(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        flags[i] = (p[i / 8] >> (i % 8) & 1) != 0;
    }
    out += "  flags " + Number(count) + ", set" + SetBits(flags) + "\n";
}

void GameParameter(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    Need(count <= in.GetRemaining() / 4, Number(count) + " values do not fit the payload");
    out += "  count " + Number(count) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        out += "  parameter " + Number(i) + " = " + Number(QZLib::ReadLE<std::int32_t>(in)) + "\n";
    }
}

// The shortest text that reads back as the same float.
std::string Float(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

float ReadFloat(In& in) {
    return std::bit_cast<float>(QZLib::ReadLE<std::uint32_t>(in));
}

// Each window: i32 id, the script name with its 0, u8 visible, x, y, z, i32 layer.
void WindowManager(In& in, std::string& out) {
    constexpr std::uint32_t kShortestWindow = 22;
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    Need(count <= in.GetRemaining() / kShortestWindow,
         Number(count) + " windows do not fit the payload");
    out += "  windows " + Number(count) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto id = QZLib::ReadLE<std::int32_t>(in);
        std::string script;
        QZLib::ReadCString(script, in);
        const auto visible = QZLib::ReadLE<std::uint8_t>(in);
        const float x = ReadFloat(in);
        const float y = ReadFloat(in);
        const float z = ReadFloat(in);
        const auto layer = QZLib::ReadLE<std::int32_t>(in);
        out += "  window " + Number(id) + " " + qzplatform::Cp932ToUtf8(script) + " visible " +
               Number(visible) + " at " + Float(x) + ", " + Float(y) + ", " + Float(z) +
               " layer " + Number(layer) + "\n";
    }
}

} // namespace

bool DumpContainerFields(const SaveDataLoader3::SaveData& data, std::string& out,
                         std::string& error) {
    static const std::map<std::string, std::function<void(In&, std::string&)>> kReaders = {
        {"Config", Config},
        {"CGShown", CGShown},
        {"Readed", Readed},
        {"GameFlags", GameFlags},
        {"GameParameter", GameParameter},
        {"WindowManager", WindowManager},
    };
    bool ok = true;
    for (const CSaveDataKey& key : data.GetKeys()) {
        const SaveDataLoader3::DataNode* node = data.FindNode(key);
        out += DumpRecordLine(data, key);
        auto reader = kReaders.find(key.name);
        if (reader == kReaders.end()) {
            continue;
        }
        In in;
        node->GetReader(in);
        try {
            reader->second(in, out);
            if (in.GetRemaining() != 0) {
                out += "  " + Number(in.GetRemaining()) + " bytes more\n";
            }
        } catch (const SaveDataLoader3::read_error& e) {
            if (ok) {
                error = "record [" + qzplatform::Cp932ToUtf8(key.name) + "] " + Number(key.id) +
                        ": " + e.what();
            }
            ok = false;
        }
    }
    return ok;
}

} // namespace qztools
