// qzsave: writes save-data containers and shows what one holds, through the engine's own
// container code.
//   qzsave pack -o OUT [--mask M] NAME:ID=FILE...
//   qzsave dump [--mask M] [--fields] FILE
//   qzsave thumb [--mask M] FILE -o OUT.ppm

#include "engine/file/SaveData.h"
#include "tools/common/ToolArgs.h"
#include "tools/common/ToolFiles.h"
#include "tools/save/RecordFields.h"
#include "tools/save/SaveContainerWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] = "usage: qzsave pack -o OUT [--mask M] NAME:ID=FILE...\n"
                          "       qzsave dump [--mask M] [--fields] FILE\n"
                          "       qzsave thumb [--mask M] FILE -o OUT.ppm\n";

int Fail(const std::string& message) {
    return qztools::ToolFailure("qzsave", message);
}

int Usage(const std::string& message) {
    return qztools::ToolUsage("qzsave", message, kUsage);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage("no command");
    }
    const std::string command = argv[1];
    std::string output;
    unsigned char mask = kScrambleMask;
    bool fields = false;
    std::vector<std::string> operands;
    qztools::ToolArgs args(argc - 2, argv + 2);
    std::string error;
    while (args.More()) {
        std::string arg = args.Next();
        if (arg == "-o" && (command == "pack" || command == "thumb")) {
            if (!args.Value(arg, output, error)) {
                return Usage(error);
            }
        } else if (arg == "--mask") {
            std::uint64_t value = 0;
            if (!args.Number(arg, 1, 255, value, error)) {
                return Usage(error);
            }
            mask = static_cast<unsigned char>(value);
        } else if (arg == "--fields" && command == "dump") {
            fields = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg + " for " + command);
        } else {
            operands.push_back(arg);
        }
    }

    if (command == "pack") {
        if (output.empty()) {
            return Usage("pack needs -o OUT");
        }
        std::vector<qztools::SaveRecord> records;
        for (const std::string& argument : operands) {
            qztools::SaveRecord record;
            if (!qztools::ParseRecordArgument(argument, record, error)) {
                return Fail(error);
            }
            records.push_back(std::move(record));
        }
        return qztools::WriteContainer(records, output, mask, error) ? 0 : Fail(error);
    }
    if (command == "dump") {
        if (operands.size() != 1) {
            return Usage("dump needs one file");
        }
        SaveDataLoader3::SaveData data;
        try {
            ReadSaveDataHostFile(operands[0], data, mask);
        } catch (const SaveDataLoader3::read_error& e) {
            // The path as given; a record's name in the reason stays in code page 932.
            return Fail(e.what());
        }
        std::string text;
        std::string fault;
        bool wellFormed = true;
        if (fields) {
            wellFormed = qztools::DumpContainerFields(data, text, fault);
        } else {
            text = qztools::DumpContainer(data);
        }
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            return Fail("cannot write the listing");
        }
        return wellFormed ? 0 : Fail(operands[0] + ": " + fault);
    }
    if (command == "thumb") {
        if (operands.size() != 1 || output.empty()) {
            return Usage("thumb needs one file and -o OUT.ppm");
        }
        SaveDataLoader3::SaveData data;
        try {
            ReadSaveDataHostFile(operands[0], data, mask);
        } catch (const SaveDataLoader3::read_error& e) {
            return Fail(e.what());
        }
        std::vector<unsigned char> ppm;
        if (!qztools::SnapImagePpm(data, ppm, error)) {
            return Fail(operands[0] + ": " + error);
        }
        if (!qztools::WriteWholeFile(output, ppm.data(), ppm.size())) {
            return Fail("cannot write " + output);
        }
        return 0;
    }
    return Usage("unknown command " + command);
}
