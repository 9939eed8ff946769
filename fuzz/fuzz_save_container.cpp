// A scrambled save-data file through the container's read, then every record's payload read
// as C strings, as bit vectors and as raw words until the read error. The container read
// error is expected; anything else escaping, and any sanitizer report, is a bug.

#include "engine/file/BitVector.h"
#include "engine/file/NegFilter.h"
#include "engine/file/SaveData.h"

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <class ReadOne>
void ReadUntilTheError(const SaveDataLoader3::SaveData& data, const CSaveDataKey& key,
                       ReadOne readOne) {
    SaveDataLoader3::save_istream in;
    data.GetReader(key, in);
    try {
        // Each read takes at least one byte, so this ends.
        for (;;) {
            readOne(in);
        }
    } catch (const SaveDataLoader3::read_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    boost::iostreams::filtering_istream in;
    // The seeds are written with this mask, whatever the build's own is.
    in.push(neg_ifilter(0xA5));
    in.push(boost::iostreams::array_source(reinterpret_cast<const char*>(data), size));
    SaveDataLoader3::SaveData container;
    try {
        container.Read(in);
    } catch (const SaveDataLoader3::read_error&) {
        return 0;
    }
    for (const CSaveDataKey& key : container.GetKeys()) {
        ReadUntilTheError(container, key, [](SaveDataLoader3::save_istream& s) {
            std::string text;
            QZLib::ReadCString(text, s);
        });
        ReadUntilTheError(container, key, [](SaveDataLoader3::save_istream& s) {
            boost::dynamic_bitset<> bits;
            ReadBitVector(bits, s);
        });
        ReadUntilTheError(container, key, [](SaveDataLoader3::save_istream& s) {
            std::uint32_t word = 0;
            s.Read(&word, 4);
        });
    }
    return 0;
}
