// qzmesh and qzparts as commands: what they write, and bad arguments that write nothing.

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/mesh/MeshWriter.h"
#include "tools/parts/PartsWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Lets gtest compare a byte vector with the string ReadFile returns; it is built from iterators,
// so zero bytes do not end it early.
std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Qzmesh, WritesWhatTheLibraryDescribes) {
    qztest::TempDir dir;
    // The expected bytes come from the library itself, so these cases check how arguments reach
    // it, not the file layout. Without --stride the step is 1, and without --uv the flag is false.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::uint8_t> want;
    } cases[] = {
        {{"quads", "--count", "2", "--stride", "3"},
         qztools::mesh::Serialize(qztools::mesh::Quads(2, 3.0f))},
        {{"quads", "--count", "1"}, qztools::mesh::Serialize(qztools::mesh::Quads(1, 1.0f))},
        {{"rect", "--size", "800x600"},
         qztools::mesh::Serialize(qztools::mesh::Rect(800, 600, false))},
        {{"rect", "--uv", "--size", "1x1"},
         qztools::mesh::Serialize(qztools::mesh::Rect(1, 1, true))},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {QZMESH_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("-o");
        argv.push_back(dir / "out.mesh");
        qztest::ProgramResult r = qztest::RunProgram(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(qztest::ReadFile(dir / "out.mesh"), Text(c.want)) << c.args[0];
    }
    // Quad 1 of a stride-3 row lies at z = 3 with indices 4 to 7.
    qztools::mesh::MeshFile two = qztools::mesh::Quads(2, 3.0f);
    float z;
    // Vertex 4 is the first of quad 1; at 12 bytes a vertex, three floats, its z sits at 4 * 12 +
    // 8 = 56. memcpy avoids reading a float through a byte pointer.
    std::memcpy(&z, two.vertices.data() + 4 * 12 + 8, 4);
    EXPECT_EQ(z, 3.0f);
    // Four vertices make two triangles that share the edge 1-2; quad 1 repeats the pattern with 4
    // added.
    EXPECT_EQ(two.indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
}

TEST(Qzmesh, BadArgumentsWriteNothing) {
    qztest::TempDir dir;
    // OUT is swapped for a real path below. 16384 quads have 4 * 16384 = 65536 vertices, as many
    // as a 16-bit index can tell apart, so 16385 is one too many. nan needs a refusal of its own,
    // since strtof and its like accept it as a number. --uv with quads and --count with rect are
    // options of the other shape.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"cube"},
        {"quads", "--count", "2"},
        {"quads", "-o", "OUT"},
        {"quads", "-o", "OUT", "--count", "0"},
        {"quads", "-o", "OUT", "--count", "16385"},
        {"quads", "-o", "OUT", "--count", "two"},
        {"quads", "-o", "OUT", "--count", "1", "--stride", "nan"},
        {"quads", "-o", "OUT", "--count", "1", "--uv"},
        {"rect", "-o", "OUT"},
        {"rect", "-o", "OUT", "--size", "800"},
        {"rect", "-o", "OUT", "--size", "8x6x2"},
        {"rect", "-o", "OUT", "--size", "8x6", "--count", "1"},
        {"dump"},
        {"dump", "OUT"},
    };
    for (std::vector<std::string> args : cases) {
        for (std::string& a : args) {
            if (a == "OUT") {
                a = dir / "out.mesh";
            }
        }
        args.insert(args.begin(), QZMESH_EXE);
        qztest::ProgramResult r = qztest::RunProgram(args);
        EXPECT_NE(r.status, 0) << args.size();
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.rfind("qzmesh: ", 0), 0u) << r.err;
        EXPECT_FALSE(qztest::FileExists(dir / "out.mesh"));
        // The .tmp name must be absent too: a refused run leaves no partial file next to the
        // target.
        EXPECT_FALSE(qztest::FileExists(dir / "out.mesh.tmp"));
    }
}

TEST(Qzparts, WritesGridsAndListedParts) {
    qztest::TempDir dir;
    qztest::ProgramResult r = qztest::RunProgram(
        {QZPARTS_EXE, "-o", dir / "p.parts", "--grid", "3x2", "--cell", "16x8", "1,2,3,4:5,6,7,8"});
    ASSERT_EQ(r.status, 0) << r.err;
    qztools::parts::PartsFile want;
    want.parts = qztools::parts::Grid(3, 2, 16, 8);
    want.parts.push_back({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(qztest::ReadFile(dir / "p.parts"), Text(qztools::parts::Serialize(want)));
    // Part 4 of a grid three wide is column 1, row 1 (4 = 1 * 3 + 1), so its last four numbers run
    // from 16, 8 to 32, 16. The first four are a cell of the same size at the origin.
    EXPECT_EQ(want.parts[4], (qztools::parts::Part{0, 0, 16, 8, 16, 8, 32, 16}));

    // --cut keeps the first bytes: a file that ends inside its second part.
    r = qztest::RunProgram({QZPARTS_EXE, "-o", dir / "cut.parts", "--cut", "60", "1,2,3,4:5,6,7,8",
                            "1,2,3,4:5,6,7,8"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The header is 24 bytes, as the empty file below shows, and a part is eight 4-byte numbers,
    // so the second part starts at byte 56 and would end at 88. Writing such a file succeeds;
    // reading it back is what fails.
    EXPECT_EQ(qztest::ReadFile(dir / "cut.parts").size(), 60u);
    r = qztest::RunProgram({QZPARTS_EXE, "dump", dir / "cut.parts"});
    EXPECT_EQ(r.status, 1);

    r = qztest::RunProgram({QZPARTS_EXE, "-o", dir / "empty.parts"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(qztest::ReadFile(dir / "empty.parts").size(), 24u);
    r = qztest::RunProgram({QZPARTS_EXE, "dump", dir / "empty.parts"});
    EXPECT_EQ(r.out, "parts 0\n");
}

TEST(Qzparts, BadArgumentsAndRefusedFiles) {
    qztest::TempDir dir;
    // --grid and --cell need each other, and a listed part is exactly four numbers, a colon and
    // four more.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--grid", "2x2", "--cell", "8x8"},
        {"-o", "OUT", "--grid", "2x2"},
        {"-o", "OUT", "--cell", "8x8"},
        {"-o", "OUT", "--grid", "2.5x2", "--cell", "8x8"},
        {"-o", "OUT", "1,2,3:5,6,7,8"},
        {"-o", "OUT", "1,2,3,4:5,6,7,8,9"},
        {"-o", "OUT", "1,2,3,4"},
        {"-o", "OUT", "1,2,x,4:5,6,7,8"},
        {"-o", "OUT", "--cut", "-1"},
        {"-o", "OUT", "--cut"},
    };
    for (std::vector<std::string> args : cases) {
        for (std::string& a : args) {
            if (a == "OUT") {
                a = dir / "out.parts";
            }
        }
        args.insert(args.begin(), QZPARTS_EXE);
        qztest::ProgramResult r = qztest::RunProgram(args);
        EXPECT_NE(r.status, 0) << args.size();
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(qztest::FileExists(dir / "out.parts"));
    }
    qztools::parts::PartsFile wrong;
    // Serialize writes the version it is given, so the file is whole apart from that number and
    // dump gets as far as the version check.
    wrong.version = 5;
    std::vector<std::uint8_t> bytes = qztools::parts::Serialize(wrong);
    qztest::WriteFile(dir / "v5.parts", Text(bytes));
    qztest::ProgramResult r = qztest::RunProgram({QZPARTS_EXE, "dump", dir / "v5.parts"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("version is not 4"), std::string::npos) << r.err;
    r = qztest::RunProgram({QZPARTS_EXE, "dump", dir / "missing.parts"});
    EXPECT_EQ(r.status, 1);
}

} // namespace
