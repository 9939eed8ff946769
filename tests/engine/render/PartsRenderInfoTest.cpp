// Parts tables from parts render-info files: the stored and normalised values, flipping, the
// refusals that leave the table as it was, and saving back.

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/render/PartsRenderInfo3.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/parts/PartsWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qztools::parts::PartsFile;
using Bytes = std::vector<std::uint8_t>;

// Loads small parts tables from files that the tests build in memory and write to a temporary
// folder. SetUp makes that folder the application folder, so Load and the log can be given bare
// file names while the tests reach the same files through m_dir. A typical test serialises a
// PartsFile, loads it with two sizes and a flip flag, and compares the twelve floats of a part.
// The log is evidence too: a good load leaves it empty and a refused one adds a line giving the
// reason.
class PartsTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder is set before the log is opened, because log.txt is a bare name and Log()
        // reads it from m_dir.
        SetApplicationFolder(m_dir.Path());
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
    }
    void TearDown() override {
        // The log goes while its folder still exists: m_dir is destroyed with the fixture, after
        // TearDown.
        CQZSingleton<CQZLogManager>::Release();
        SetApplicationFolder("");
    }
    void Write(const std::string& name, const PartsFile& file) {
        Bytes bytes = qztools::parts::Serialize(file);
        qztest::WriteFile(m_dir / name, std::string(bytes.begin(), bytes.end()));
    }
    std::string Log() const { return qztest::ReadFile(m_dir / "log.txt"); }
    // Opening the same name again starts the file empty, which lets the malformed-file test count
    // the lines of a single case.
    void ClearLog() { CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt"); }

    qztest::TempDir m_dir;
};

// The first eight values are in the order of the file's record; the last four are the normalised
// ones that Load derives.
std::vector<float> Values(const CPartsInfo3& p) {
    return {p.p0, p.p1, p.p2, p.p3, p.tu0, p.tv0, p.tu1, p.tv1, p.u0, p.v0, p.u1, p.v1};
}

TEST_F(PartsTest, StoredAndNormalisedValuesWithAndWithoutFlip) {
    PartsFile file;
    file.parts = {{-10, 4, 20, 8, 32, 16, 64, 48}, {1, 2, 3, 4, 0, 0, 256, 128}};
    Write("a.parts", file);
    CPartsRenderInfo3 table;
    ASSERT_EQ(table.Load("a.parts", 256, 128, 0), 1);
    ASSERT_EQ(table.GetCount(), 2u);
    // u is tu over the first size and v is tv over the second: 32/256 = 0.125, 16/128 = 0.125,
    // 64/256 = 0.25, 48/128 = 0.375. These are exact in binary, so the vectors can be compared
    // with ==.
    EXPECT_EQ(Values(*table.Get(0)), (std::vector<float>{-10, 4, 20, 8, 32, 16, 64, 48, 0.125f,
                                                         0.125f, 0.25f, 0.375f}));
    EXPECT_EQ(Values(*table.Get(1)),
              (std::vector<float>{1, 2, 3, 4, 0, 0, 256, 128, 0, 0, 1, 1}));
    EXPECT_EQ(table.Get(2), nullptr);
    // Flip negates p1 and p3 only.
    ASSERT_EQ(table.Load("a.parts", 256, 128, 1), 1);
    // The part is fetched again because the second load replaced the table's contents.
    EXPECT_EQ(Values(*table.Get(0)), (std::vector<float>{-10, -4, 20, -8, 32, 16, 64, 48, 0.125f,
                                                         0.125f, 0.25f, 0.375f}));
    EXPECT_TRUE(Log().empty());
}

TEST_F(PartsTest, CountZeroIsAnEmptyTableAndASecondLoadReplacesEveryPart) {
    PartsFile grid;
    grid.parts = qztools::parts::Grid(3, 2, 32, 16);
    Write("grid.parts", grid);
    Write("empty.parts", PartsFile{});
    CPartsRenderInfo3 table;
    // 96 by 32 covers the whole grid of three by two cells, so u of part 4 runs from 32/96 to
    // 64/96 and v from 16/32 to 32/32.
    ASSERT_EQ(table.Load("grid.parts", 96, 32, 0), 1);
    ASSERT_EQ(table.GetCount(), 6u);
    // Row by row: the fifth cell is column 1 of row 1.
    EXPECT_EQ(Values(*table.Get(4)), (std::vector<float>{0, 0, 32, 16, 32, 16, 64, 32, 1.0f / 3,
                                                         0.5f, 2.0f / 3, 1.0f}));
    PartsFile one;
    one.parts = {{5, 6, 7, 8, 1, 2, 3, 4}};
    Write("one.parts", one);
    ASSERT_EQ(table.Load("one.parts", 1, 1, 0), 1);
    ASSERT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(table.Get(0)->p0, 5.0f);
    // A count of zero is a success, not a refusal: Load returns 1 and the earlier part is gone.
    ASSERT_EQ(table.Load("empty.parts", 1, 1, 0), 1);
    EXPECT_EQ(table.GetCount(), 0u);
    // New parts start at zero.
    EXPECT_EQ(Values(*table.AddNew()), std::vector<float>(12, 0.0f));
}

TEST_F(PartsTest, MalformedFilesAreRefusedAndTheTableStays) {
    // Stand for "no damage", so that a case spoils either the fields before serialising or the
    // bytes after it.
    auto none = [](PartsFile&) {};
    auto whole = [](Bytes&) {};
    struct Case {
        const char* name;
        std::function<void(PartsFile&)> spoilHeader;
        std::function<void(Bytes&)> spoilBytes;
        const char* reason;
    } cases[] = {
        {"the usual spelling", [](PartsFile& f) { f.magic = "PARTSRENDERINFO_"; }, whole,
         "not a parts render-info file"},
        {"version 3", [](PartsFile& f) { f.version = 3; }, whole, "version is not 4"},
        {"shorter than 24", none, [](Bytes& b) { b.resize(23); }, "24-byte head"},
        {"empty", none, [](Bytes& b) { b.clear(); }, "24-byte head"},
        {"a record cut short", none, [](Bytes& b) { b.pop_back(); }, "more parts"},
        {"a count beyond the size",
         [](PartsFile& f) {
             f.overrideCount = true;
             // Eight four-byte floats make a 32-byte record, and 0x08000000 * 32 is 2^32, which is
             // 0 in 32 bits. A size check multiplied in 32 bits would accept this count.
             f.count = 0x08000000u;
         },
         whole, "more parts"},
        {"the largest count",
         [](PartsFile& f) {
             f.overrideCount = true;
             f.count = 0xFFFFFFFFu;
         },
         whole, "more parts"},
    };
    PartsFile good;
    good.parts = qztools::parts::Grid(2, 1, 8, 8);
    Write("good.parts", good);
    for (const Case& c : cases) {
        PartsFile file;
        file.parts = {{1, 1, 1, 1, 1, 1, 1, 1}};
        c.spoilHeader(file);
        Bytes serialised = qztools::parts::Serialize(file);
        c.spoilBytes(serialised);
        qztest::WriteFile(m_dir / "bad.parts", std::string(serialised.begin(), serialised.end()));
        CPartsRenderInfo3 table;
        // Loaded afresh for each case, so the refused load has two known parts to leave alone.
        ASSERT_EQ(table.Load("good.parts", 16, 8, 0), 1);
        CPartsInfo3* first = table.Get(0);
        ClearLog();
        EXPECT_EQ(table.Load("bad.parts", 16, 8, 0), 0) << c.name;
        ASSERT_EQ(table.GetCount(), 2u) << c.name;
        // The address is compared as well as the values: a refusal must not rebuild the table, and
        // pointers handed out earlier stay good.
        EXPECT_EQ(table.Get(0), first) << c.name;
        EXPECT_EQ(table.Get(1)->tu0, 8.0f) << c.name;
        std::string log = Log();
        // rfind from position 0 returns 0 only if the log begins with this text.
        EXPECT_EQ(log.rfind("Parts file bad.parts refused: ", 0), 0u) << c.name << ": " << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
    }
    CPartsRenderInfo3 table;
    EXPECT_EQ(table.Load("missing.parts", 1, 1, 0), 0);
}

TEST_F(PartsTest, SaveThenLoadIsBitExactAndTheDumpAgrees) {
    PartsFile file;
    file.parts = qztools::parts::Grid(2, 2, 24, 12);
    // Values that a detour through text or arithmetic could change: negative zero, a tiny and a
    // huge number, and fractions with no exact binary form.
    file.parts.push_back({-0.0f, 1e-30f, 3.4e38f, -7.25f, 0.1f, 0.2f, 0.3f, 0.4f});
    Write("in.parts", file);
    Bytes written = qztools::parts::Serialize(file);
    CPartsRenderInfo3 table;
    ASSERT_EQ(table.Load("in.parts", 48, 24, 1), 1);
    std::string out = m_dir / "out.parts";
    // Save gets the full path, while Load below finds the same file by its bare name in the
    // application folder.
    ASSERT_EQ(table.Save(out.c_str()), 1);
    // A flipped part is saved with its negated values.
    CPartsRenderInfo3 back;
    ASSERT_EQ(back.Load("out.parts", 48, 24, 1), 1);
    ASSERT_EQ(back.GetCount(), table.GetCount());
    // Loaded again without flip, because a flipped table saves other signs in p1 and p3 and could
    // not match the input bytes.
    ASSERT_EQ(table.Load("in.parts", 48, 24, 0), 1);
    ASSERT_EQ(table.Save(out.c_str()), 1);
    EXPECT_EQ(qztest::ReadFile(out), std::string(written.begin(), written.end()));
    ASSERT_EQ(back.Load("out.parts", 48, 24, 0), 1);
    for (std::size_t i = 0; i < table.GetCount(); ++i) {
        std::vector<float> a = Values(*table.Get(i));
        std::vector<float> b = Values(*back.Get(i));
        // Compared as bytes, since == takes -0 and 0 for equal.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << i;
    }
    // A folder cannot be written.
    EXPECT_EQ(table.Save(m_dir.Path().c_str()), 0);

    // The size matches the one given to Load, so the tool's normalised values can be compared with
    // the table, which now holds the unflipped parts.
    qztest::ProgramResult dump =
        qztest::RunProgram({QZPARTS_EXE, "dump", m_dir / "in.parts", "--size", "48x24"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    std::string want = "parts 5\n";
    for (std::size_t i = 0; i < table.GetCount(); ++i) {
        const CPartsInfo3& p = *table.Get(i);
        char line[512];
        std::snprintf(line, sizeof line, "%zu: %g %g %g %g : %g %g %g %g : %g %g %g %g\n", i, p.p0,
                      p.p1, p.p2, p.p3, p.tu0, p.tv0, p.tu1, p.tv1, p.u0, p.v0, p.u1, p.v1);
        want += line;
    }
    EXPECT_EQ(dump.out, want);
    // A line written out by hand, independent of the loop above: the second cell starts at 24/48 =
    // 0.5 and ends at 12/24 = 0.5 in v.
    EXPECT_NE(dump.out.find("1: 0 0 24 12 : 24 0 48 12 : 0.5 0 1 0.5\n"), std::string::npos)
        << dump.out;
    qztest::ProgramResult flipped =
        qztest::RunProgram({QZPARTS_EXE, "dump", m_dir / "in.parts", "--flip"});
    // p0 keeps its negative zero because flip leaves it alone; 1e-30 becomes -1e-30 and -7.25
    // becomes 7.25.
    EXPECT_NE(flipped.out.find("4: -0 -1e-30 3.4e+38 7.25 :"), std::string::npos) << flipped.out;
}

} // namespace
