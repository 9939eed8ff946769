#pragma once
// The "WindowManager" record of a save game: u32 window count, then per window in ascending id
// order i32 id, the script name with its 0 byte, u8 visible, x, y, z (floats), i32 layer
// parameter. Controls and child dialogs are not saved: a window is rebuilt from its script.
// Little-endian, no padding.

#include "engine/file/BinaryStream.h"

#include <cstdint>
#include <string>
#include <vector>

struct UIWindowRecord {
    std::int32_t id = 0;
    std::string script;
    std::uint8_t visible = 1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::int32_t layer = 0;
};

// The shortest window in a record: an empty name.
constexpr std::uint32_t kUIWindowRecordMinSize = 22;

void WriteUIWindowRecord(QZLib::binary_ostream<256>& out, const UIWindowRecord& window);
void WriteUIWindowManagerRecord(QZLib::binary_ostream<256>& out,
                                const std::vector<UIWindowRecord>& windows);
// The whole record, checked before anything is taken: a count that cannot fit the bytes left,
// a cut window or a name without its 0 byte throws read_error naming "WindowManager" and the
// reason. Bytes after the last window are left unread.
std::vector<UIWindowRecord> ReadUIWindowManagerRecord(QZLib::binary_istream& in);
