// qzgame_scripted: the program as qzgame runs it, its input read from the script named by
// QZ_INPUT_SCRIPT (the commands are in tests/e2e/InputScript.h) instead of the devices, and the
// script's save and load commands run in the frames they name. Without the variable nothing is
// pressed. A script that cannot be read or parsed is one line on
// standard error and status 2, before the game starts.

#include "program/Program.h"
#include "tests/e2e/InputScript.h"
#include "tests/e2e/ScriptedCommands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

int main() {
    const char* path = std::getenv("QZ_INPUT_SCRIPT");
    std::string name = path != nullptr ? path : "";
    std::string text;
    if (!name.empty()) {
        std::error_code ec;
        std::ifstream in(name, std::ios::binary);
        if (!std::filesystem::is_regular_file(name, ec) || !in) {
            std::fprintf(stderr, "qzgame_scripted: cannot read the input script %s\n",
                         name.c_str());
            return 2;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string error;
    std::optional<qztest::InputScript> script = qztest::ParseInputScript(text, name, &error);
    if (!script) {
        std::fprintf(stderr, "qzgame_scripted: %s\n", error.c_str());
        return 2;
    }
    qztest::InstallInputScript(*script);
    static qztest::CScriptedGameCommands commands(*script);
    return ProgramMain(&commands);
}
