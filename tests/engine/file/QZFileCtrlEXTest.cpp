#include "engine/file/QZFileCtrlEX.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class FileCtrl : public testing::Test {
protected:
    void SetUp() override { qztest::WriteFile(m_dir / "data", "0123456789"); }
    std::string Data() const { return m_dir / "data"; }
    qztest::TempDir m_dir;
};

TEST_F(FileCtrl, FailuresThrowTheirCodes) {
    struct Case {
        const char* what;
        std::function<void(CQZFileCtrlEX&, const std::string&)> act;
        std::uint16_t code;
        const char* message;
        bool pathIsMissing;
    };
    char buffer[4];
    const Case cases[] = {
        {"second OpenLoad",
         [](CQZFileCtrlEX& f, const std::string& p) {
             f.OpenLoad(p.c_str());
             f.OpenLoad(p.c_str());
         },
         3, "Already Open(Load)", false},
        {"OpenSave while open",
         [](CQZFileCtrlEX& f, const std::string& p) {
             f.OpenLoad(p.c_str());
             f.OpenSave(p.c_str());
         },
         4, "Already Open(Save)", false},
        {"Read after OpenSave",
         [&](CQZFileCtrlEX& f, const std::string& p) {
             f.OpenSave(p.c_str());
             f.Read(buffer, 1);
         },
         5, "Don't Read", false},
        {"Read of zero bytes",
         [&](CQZFileCtrlEX& f, const std::string& p) {
             f.OpenLoad(p.c_str());
             f.Read(buffer, 0);
         },
         5, "Don't Read", false},
        {"Read into null",
         [](CQZFileCtrlEX& f, const std::string& p) {
             f.OpenLoad(p.c_str());
             f.Read(nullptr, 1);
         },
         5, "Don't Read", false},
        {"Write after OpenLoad",
         [](CQZFileCtrlEX& f, const std::string& p) {
             f.OpenLoad(p.c_str());
             f.Write("x", 1);
         },
         6, "Don't Write", false},
        {"missing file",
         [](CQZFileCtrlEX& f, const std::string& p) { f.OpenLoad((p + ".none").c_str()); }, 1,
         "Don't Open File(Load)", true},
        {"save into a missing folder",
         [](CQZFileCtrlEX& f, const std::string& p) { f.OpenSave((p + "/x/y").c_str()); }, 2,
         "Don't Open File(Save)", true},
        {"GetSize while closed", [](CQZFileCtrlEX& f, const std::string&) { f.GetSize(); }, 7,
         "Don't Get Size", false},
    };
    for (const Case& c : cases) {
        CQZFileCtrlEX file;
        try {
            c.act(file, Data());
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const CQZFileError& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.what;
            EXPECT_EQ(e.GetMessage(), c.message) << c.what;
            if (c.pathIsMissing) {
                EXPECT_NE(e.GetPath(), Data()) << c.what;
            } else if (c.code != 7) {
                EXPECT_EQ(e.GetPath(), Data()) << c.what;
            }
        }
    }
}

TEST_F(FileCtrl, AFailedOpenLeavesItClosedForTheNext) {
    CQZFileCtrlEX file;
    EXPECT_THROW(file.OpenLoad((m_dir / "none").c_str()), CQZFileError);
    EXPECT_EQ(file.GetMode(), CQZFileCtrlEX::kClosed);
    EXPECT_TRUE(file.OpenLoad(Data().c_str()));
    EXPECT_EQ(file.GetMode(), CQZFileCtrlEX::kLoading);
    EXPECT_EQ(file.GetPath(), Data());
    EXPECT_EQ(file.GetSize(), 10u);
}

TEST_F(FileCtrl, ReadsAndSeeks) {
    CQZFileCtrlEX file;
    file.OpenLoad(Data().c_str());
    char buffer[16] = {};
    EXPECT_TRUE(file.Read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.Seek(2, FILE_CURRENT), 6u);
    // A read that meets the end gives what there is.
    EXPECT_TRUE(file.Read(buffer, 16));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.Seek(1, FILE_BEGIN), 1u);
    EXPECT_EQ(file.Seek(-5, FILE_BEGIN), 1u) << "a failed move keeps the position";
    EXPECT_EQ(file.SeekEnd(), 10u);
    file.Close();
    EXPECT_EQ(file.GetMode(), CQZFileCtrlEX::kClosed);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.Seek(3, FILE_BEGIN), 0u) << "closed: nothing happens";
}

TEST_F(FileCtrl, OpenSaveTruncatesOrCreates) {
    {
        CQZFileCtrlEX file;
        EXPECT_TRUE(file.OpenSave(Data().c_str()));
        EXPECT_EQ(file.GetMode(), CQZFileCtrlEX::kSaving);
        EXPECT_EQ(file.GetSize(), 0u);
        EXPECT_TRUE(file.Write("abc", 3));
        EXPECT_EQ(file.GetPosition(), 3u);
    }
    EXPECT_EQ(qztest::ReadFile(Data()), "abc");
    CQZFileCtrlEX fresh;
    EXPECT_TRUE(fresh.OpenSave((m_dir / "new").c_str()));
    fresh.Write("n", 1);
    fresh.Close();
    EXPECT_EQ(qztest::ReadFile(m_dir / "new"), "n");
}

} // namespace
