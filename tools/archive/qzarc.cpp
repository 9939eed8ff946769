// qzarc: packs a folder into an archive, lists archives and writes one entry's bytes out.
//   qzarc pack -o OUT.arc [--store] [--plain-dir] [--key K] [--mask M] [--time T] DIR
//   qzarc list [--key K] [--mask M] ARC...
//   qzarc cat [--key K] [--mask M] ARC... NAME
// list and cat read the archives through the engine's own archive file system.

#include "engine/file/QZFileArchiveSystem.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/FileSystem.h"
#include "tools/archive/ArchivePacker.h"
#include "tools/common/ToolArgs.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: qzarc pack -o OUT.arc [--store] [--plain-dir] [--key K] [--mask M] [--time T] DIR\n"
    "       qzarc list [--key K] [--mask M] ARC...\n"
    "       qzarc cat [--key K] [--mask M] ARC... NAME\n";

// Holds the options of all three commands; list and cat use only key and mask from pack, so they
// share its defaults and read a default archive without flags.
struct Options {
    std::string output;
    qztools::PackOptions pack;
    std::optional<std::uint64_t> time;
    std::vector<std::string> operands;
};

int Fail(const std::string& message) {
    return qztools::ToolFailure("qzarc", message);
}

int Usage(const std::string& message) {
    return qztools::ToolUsage("qzarc", message, kUsage);
}

// Joins the two halves into 100 ns ticks since 1601 and moves them to the Unix epoch:
// 116444736000000000 ticks are 11644473600 seconds, which gives 0 and prints 1970-01-01T00:00:00Z.
// Fractions of a second are cut.
std::string TimeText(const FILETIME& time) {
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    const auto seconds =
        static_cast<std::time_t>(static_cast<std::int64_t>(ticks / 10000000ull) - 11644473600LL);
    std::tm tm{};
    // Stays "?" when gmtime_r cannot express the time.
    char text[32] = "?";
    if (gmtime_r(&seconds, &tm) != nullptr) {
        std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &tm);
    }
    return text;
}

// The archive is built in memory and written only after the whole folder has been read, so a
// failed collection leaves an existing archive alone.
int Pack(const Options& options) {
    if (options.output.empty() || options.operands.size() != 1) {
        return Usage("pack needs -o OUT.arc and one folder");
    }
    std::vector<qztools::PackFile> files;
    std::string error;
    // The output path is passed as the one to skip, so an earlier archive inside the folder is not
    // packed into the new one.
    if (!qztools::CollectFolder(options.operands[0], options.time, options.output, files, error)) {
        return Fail(error);
    }
    qztools::Bytes bytes =
        qztools::Serialize(qztools::BuildArchive(std::move(files), options.pack));
    if (!qzplatform::WriteFileReplacing(options.output, bytes.data(), bytes.size())) {
        return Fail("cannot write \"" + options.output + "\"");
    }
    return 0;
}

bool Mount(CQZFileArchiveSystem& archives, const std::string& path, std::string& error) {
    if (!archives.MountArchive(path)) {
        error = "archive [" + path + "] refused: " + archives.GetLastError();
        return false;
    }
    return true;
}

// Prints name, unpacked size, stored size and time, split by tabs. The first refused archive ends
// the run, after the listings before it have been printed.
int List(const Options& options) {
    if (options.operands.empty()) {
        return Usage("list needs at least one archive");
    }
    for (const std::string& path : options.operands) {
        // A fresh file system for each archive keeps their entries apart; Cat shares one instead.
        CQZFileArchiveSystem archives;
        archives.Initialize(options.pack.key, false, false, options.pack.mask);
        std::string error;
        if (!Mount(archives, path, error)) {
            return Fail(error);
        }
        if (options.operands.size() > 1) {
            std::printf("%s:\n", path.c_str());
        }
        std::vector<std::string> names;
        for (const auto& [name, entry] : archives.GetEntries()) {
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const CQZFileArchiveSystem::Entry& entry = *archives.FindEntry(name);
            // An unpacked size of 0 means stored plain, so the stored size is the real one.
            const std::uint32_t size =
                entry.unpackedSize != 0 ? entry.unpackedSize : entry.storedSize;
            std::printf("%s\t%u\t%u\t%s\n", qzplatform::Cp932ToUtf8(name).c_str(), size,
                        entry.storedSize, TimeText(entry.time).c_str());
        }
    }
    // stdout is buffered, so a full disk may show only at the flush; checking here lets it reach
    // the exit code.
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the listing");
}

// The last operand is the entry; the ones before it are archives, mounted in the given order into
// one file system.
int Cat(const Options& options) {
    if (options.operands.size() < 2) {
        return Usage("cat needs at least one archive and a name");
    }
    std::string wanted = options.operands.back();
    // Either slash is accepted: sub\a.txt turns into sub/a.txt here, and ArchiveNameOf puts the
    // backslash back. The text is still UTF-8, where a backslash byte is never part of a longer
    // character.
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    std::string name;
    std::string error;
    if (!qztools::ArchiveNameOf(wanted, name, error)) {
        return Fail(error);
    }
    CQZFileArchiveSystem archives;
    archives.Initialize(options.pack.key, false, false, options.pack.mask);
    for (std::size_t i = 0; i + 1 < options.operands.size(); ++i) {
        if (!Mount(archives, options.operands[i], error)) {
            return Fail(error);
        }
    }
    if (!archives.Exists(name)) {
        return Fail("no entry \"" + options.operands.back() + "\"");
    }
    unsigned char* data = archives.ReadEntry(name);
    if (data == nullptr) {
        return Fail("entry \"" + options.operands.back() +
                    "\" cannot be read: " + archives.GetLastError());
    }
    const std::uint32_t size = archives.GetLastReadSize();
    const bool written = std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
    // The buffer from ReadEntry is freed here whether or not the write worked.
    delete[] data;
    return written ? 0 : Fail("cannot write the entry out");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage("no command");
    }
    const std::string command = argv[1];
    Options options;
    qztools::ToolArgs args(argc - 2, argv + 2);
    std::string error;
    // Options and operands may come in any order, and a repeated option keeps its last value. An
    // option that belongs to another command falls through to the unknown option branch, so list
    // --store is a usage error.
    while (args.More()) {
        std::string arg = args.Next();
        if (arg == "-o" && command == "pack") {
            if (!args.Value(arg, options.output, error)) {
                return Usage(error);
            }
        } else if (arg == "--store" && command == "pack") {
            options.pack.store = true;
        } else if (arg == "--plain-dir" && command == "pack") {
            options.pack.plainDirectory = true;
        } else if (arg == "--time" && command == "pack") {
            std::uint64_t time = 0;
            if (!args.Number(arg, 0, UINT64_MAX, time, error)) {
                return Usage(error);
            }
            // Set only here, so --time 0 differs from no --time, which takes each file's own time.
            options.time = time;
        } else if (arg == "--key") {
            if (!args.Value(arg, options.pack.key, error)) {
                return Usage(error);
            }
            if (options.pack.key.empty()) {
                return Usage("--key needs at least one character");
            }
        } else if (arg == "--mask") {
            std::uint64_t mask = 0;
            // 0 is refused, as XOR with it would leave the directory unchanged; 255 is the most
            // the byte holds.
            if (!args.Number(arg, 1, 255, mask, error)) {
                return Usage(error);
            }
            options.pack.mask = static_cast<unsigned char>(mask);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg + " for " + command);
        } else {
            // A lone "-" also ends up here, being too short for an option.
            options.operands.push_back(arg);
        }
    }
    // The command is checked after the options, so an unknown command given with --store is
    // reported for the option.
    if (command == "pack") {
        return Pack(options);
    }
    if (command == "list") {
        return List(options);
    }
    if (command == "cat") {
        return Cat(options);
    }
    return Usage("unknown command " + command);
}
