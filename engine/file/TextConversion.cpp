/*
 * Converts text in two passes: one call measures it, a second fills the shared buffer, and the
 * result is copied out as a string of its own. UTF-8 reaches the ANSI code page by way of UTF-16.
 */
#include "engine/file/TextConversion.h"

#include "platform/win32/CodePage.h"

#include <cstring>

constinit QZLib::recycle_vector<char> g_ConversionBuffer;

std::string ConvertWideToAnsi(const std::u16string& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return {};
    }
    const std::size_t bytes = 2 * static_cast<std::size_t>(n);
    char* buffer = g_ConversionBuffer.Reserve(bytes);
    std::memset(buffer, 0, bytes);
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, static_cast<int>(bytes), nullptr,
                        nullptr);
    return std::string(buffer);
}

std::u16string ConvertUtf8ToWide(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        return {};
    }
    // The length -1 makes n count the terminating NUL too, in UTF-16 units of two bytes: "AB"
    // gives n = 3 and 6 bytes.
    const std::size_t bytes = 2 * static_cast<std::size_t>(n);
    char* buffer = g_ConversionBuffer.Reserve(bytes);
    std::memset(buffer, 0, bytes);
    auto* wide = reinterpret_cast<WCHAR*>(buffer);
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide, n);
    return std::u16string(wide);
}

std::string ConvertUtf8ToAnsi(const std::string& text) {
    std::u16string wide = ConvertUtf8ToWide(text);
    return ConvertWideToAnsi(wide);
}
