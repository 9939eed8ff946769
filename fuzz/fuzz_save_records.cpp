// One payload into one record reader, then the record written back. Input: a byte choosing
// the reader (0 GameFlags, 1 GameParameter, 2 Config, 3 CGShown, 4 Readed, modulo 5), a byte
// giving the flags' or parameters' allocated count, then the payload. The record read error
// is expected; anything else escaping, and any sanitizer report, is a bug.

#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class Record>
void ReadThenWrite(Record& record, const std::uint8_t* payload, std::size_t size) {
    SaveDataLoader3::save_istream in;
    in.Attach(payload, static_cast<std::uint32_t>(size));
    try {
        record.Load(in, 0);
    } catch (const SaveDataLoader3::read_error&) {
    }
    SaveDataLoader3::save_ostream out;
    record.Save(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t* payload = data + 2;
    const std::size_t payloadSize = size - 2;
    switch (data[0] % 5) {
    case 0: {
        CGameFlagsManager flags;
        flags.Alloc(data[1]);
        ReadThenWrite(flags, payload, payloadSize);
        break;
    }
    case 1: {
        CGameParameterManager params;
        params.Alloc(data[1]);
        ReadThenWrite(params, payload, payloadSize);
        break;
    }
    case 2: {
        CConfigDataManager config;
        ReadThenWrite(config, payload, payloadSize);
        break;
    }
    case 3: {
        CCGShownFlagsManager shown;
        ReadThenWrite(shown, payload, payloadSize);
        break;
    }
    default: {
        CReadedFlagManager readed;
        ReadThenWrite(readed, payload, payloadSize);
        break;
    }
    }
    return 0;
}
