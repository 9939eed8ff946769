// Writes the UI records' fuzz seeds into the folder given: the golden "WindowManager" records
// of the UI tests (two windows; none) and the golden render info, each after its selector byte.

#include "presentation/ui/UIRenderInfo.h"
#include "presentation/ui/UIWindowRecord.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Serialises hand-made UI records with the program's own writers and stores each behind one
// selector byte. Selector 0 marks a window manager record and 1 a render info, matching the even
// and odd choice the fuzz target makes from its first byte. main fills the three streams first and
// then writes them in turn.
bool WriteSeed(const std::filesystem::path& path, char selector,
               const QZLib::binary_ostream<256>& record) {
    std::ofstream file(path, std::ios::binary);
    file.put(selector);
    file.write(reinterpret_cast<const char*>(record.GetData()), record.GetSize());
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz_write_ui_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    QZLib::binary_ostream<256> two;
    WriteUIWindowManagerRecord(two, {{1, "AS\\a.as", 1, 0.0f, 0.0f, 0.0f, 0},
                                     {3, "AS\\b.as", 0, 1.5f, -2.0f, 3.0f, 2}});
    QZLib::binary_ostream<256> none;
    // An empty list still goes through the writer, so the seed holds whatever the format stores
    // for no windows.
    WriteUIWindowManagerRecord(none, {});

    CUIRenderInfo info;
    info.SetOffset(1.5f, -2.0f, 3.0f);
    info.SetScale(4.0f, 0.5f, 6.0f);
    // Fills the matrix row by row with sixteen different values, from -1.0 at [0][0] to 2.75 at
    // [3][3]; steps of 0.25 are exact in a float.
    for (int i = 0; i < 16; ++i) {
        info.rotation.m[i / 4][i % 4] = 0.25f * float(i) - 1.0f;
    }
    info.SetColor(0.1f, 0.2f, 0.3f, 0.4f);
    info.resourceIndex = 7;
    info.wait = 12;
    info.visible = 0;
    QZLib::binary_ostream<256> look;
    info.Write(look);

    // The chain stops at the first file that fails, so later seeds are then not written.
    const bool ok = WriteSeed(folder / "windows.bin", 0, two) &&
                    WriteSeed(folder / "no_windows.bin", 0, none) &&
                    WriteSeed(folder / "render_info.bin", 1, look);
    if (!ok) {
        std::fprintf(stderr, "qz_write_ui_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
