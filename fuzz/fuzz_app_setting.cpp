// config.xml bytes into the start-up settings: whatever the file holds, the load ends normally
// and leaves usable sizes.

#include "game/app/AppSetting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    AppSetting setting;
    setting.LoadFrom(in);
    if (setting.windowWidth != 800 || setting.windowHeight != 600 || setting.fullWidth <= 0 ||
        setting.fullHeight <= 0) {
        std::abort();
    }
    return 0;
}
