/*
 * Converts window records to and from the byte stream of a save. The reader and writer must keep
 * the same field order, as the stream carries no field tags. Reading fills a fresh vector and
 * throws on bad input, so a caller receives the full list or nothing.
 */
#include "presentation/ui/UIWindowRecord.h"

#include <bit>

namespace {

void WriteFloat(QZLib::binary_ostream<256>& out, float value) {
    QZLib::WriteLE(out, std::bit_cast<std::uint32_t>(value));
}

float ReadFloat(QZLib::binary_istream& in) {
    return std::bit_cast<float>(QZLib::ReadLE<std::uint32_t>(in));
}

std::vector<UIWindowRecord> ReadWindows(QZLib::binary_istream& in) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    // Checked before the vector is allocated, so a corrupt count cannot demand huge memory.
    // Dividing avoids the overflow that multiplying the count could cause: 44 bytes left allow 44
    // / 22 = 2 windows, and a count of 3 throws.
    if (count > in.GetRemaining() / kUIWindowRecordMinSize) {
        throw QZLib::read_error(std::to_string(count) + " windows cannot fit in " +
                                std::to_string(in.GetRemaining()) + " bytes");
    }
    std::vector<UIWindowRecord> windows(count);
    for (UIWindowRecord& window : windows) {
        window.id = QZLib::ReadLE<std::int32_t>(in);
        QZLib::ReadCString(window.script, in);
        window.visible = QZLib::ReadLE<std::uint8_t>(in);
        window.x = ReadFloat(in);
        window.y = ReadFloat(in);
        window.z = ReadFloat(in);
        window.layer = QZLib::ReadLE<std::int32_t>(in);
    }
    return windows;
}

} // namespace

void WriteUIWindowRecord(QZLib::binary_ostream<256>& out, const UIWindowRecord& window) {
    QZLib::WriteLE(out, window.id);
    QZLib::WriteCString(out, window.script);
    QZLib::WriteLE(out, window.visible);
    WriteFloat(out, window.x);
    WriteFloat(out, window.y);
    WriteFloat(out, window.z);
    QZLib::WriteLE(out, window.layer);
}

void WriteUIWindowManagerRecord(QZLib::binary_ostream<256>& out,
                                const std::vector<UIWindowRecord>& windows) {
    QZLib::WriteLE(out, static_cast<std::uint32_t>(windows.size()));
    for (const UIWindowRecord& window : windows) {
        WriteUIWindowRecord(out, window);
    }
}

std::vector<UIWindowRecord> ReadUIWindowManagerRecord(QZLib::binary_istream& in) {
    try {
        return ReadWindows(in);
    } catch (const QZLib::read_error& e) {
        // Rethrown with the record's name in front.
        throw QZLib::read_error(std::string("WindowManager: ") + e.what());
    }
}
