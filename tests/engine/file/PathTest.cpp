#include "engine/file/Path.h"

#include <gtest/gtest.h>

namespace {

// 表 is 95 5C in code page 932: its trail byte is a backslash.
const std::string kHyo = "\x95\x5C";

struct Case {
    const char* what;
    std::string in;
    std::string out;
};

TEST(Path, GetFolderOfPath) {
    const Case cases[] = {
        {"executable", "C:\\game\\run.exe", "C:\\game\\"},
        {"trail byte is no separator", "a\\" + kHyo + "x", "a\\"},
        {"trail byte at the end", "a\\b" + kHyo, "a\\"},
        {"no separator", "run.exe", "run.exe"},
        {"separator at index 0", "\\run.exe", "\\run.exe"},
        {"slash is not a separator here", "a/b", "a/b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFolderOfPath(c.in), c.out) << c.what;
    }
}

TEST(Path, GetFileExtension) {
    const Case cases[] = {
        {"in a folder", "se\\a.ogg", "ogg"},
        {"dot at index 1", "a.ogg", ""},
        {"no dot", "bgm\\001", ""},
        {"case kept", "se\\x.OGG", "OGG"},
        {"dot at index 1 whatever the case", "x.OGG", ""},
        {"dot at index 0", ".ogg", ""},
        {"last dot wins", "se\\a.b.wav", "wav"},
        {"dot at the end", "abc.", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileExtension(c.in), c.out) << c.what;
    }
}

TEST(Path, NormalizePathSeparators) {
    const Case cases[] = {
        {"slashes", "a/b/c", "a\\b\\c"},
        {"trail 5C kept whole", "a/" + kHyo + "/b", "a\\" + kHyo + "\\b"},
        {"lead byte swallows the slash", "\x81/x", "\x81/x"},
        {"backslashes untouched", "a\\b", "a\\b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizePathSeparators(c.in), c.out) << c.what;
    }
}

TEST(Path, MoveToParentFolder) {
    struct ParentCase {
        const char* what;
        std::string in;
        std::string out;
        bool nothingRemoved;
    };
    const ParentCase cases[] = {
        {"one level", "C:\\game\\", "C:\\", false},
        {"root stays", "C:\\", "C:\\", true},
        {"no trailing separator", "C:\\game\\run", "C:\\game\\", false},
        {"no separator at all", "game", "game\\", false},
        {"empty", "", "", true},
        {"network share stays", "\\\\srv\\share\\", "\\\\srv\\share\\", true},
        {"network folder", "\\\\srv\\share\\dir\\", "\\\\srv\\share\\", false},
        {"server alone", "\\\\srv", "\\\\srv", true},
        {"two backslashes alone", "\\\\", "\\\\", true},
        {"trail byte is no separator", "C:\\" + kHyo + "\\", "C:\\", false},
        {"folder ending in a trail 5C", "C:\\a\\" + kHyo, "C:\\a\\", false},
        {"slashes count", "C:/game/", "C:/", false},
    };
    for (const ParentCase& c : cases) {
        std::string folder = c.in;
        EXPECT_EQ(MoveToParentFolder(folder), c.nothingRemoved) << c.what;
        EXPECT_EQ(folder, c.out) << c.what;
    }
}

TEST(Path, CombinePath) {
    struct CombineCase {
        const char* what;
        std::string base;
        std::string relative;
        std::string out;
    };
    const CombineCase cases[] = {
        {"plain", "C:\\game\\", "log.txt", "C:\\game\\log.txt"},
        {"up one", "C:\\game\\", "..\\movie\\op.avi", "C:\\movie\\op.avi"},
        {"up at the root", "C:\\", "..\\a", "C:\\a"},
        {"base without separator, dot and slashes", "C:\\game", "./a/b", "C:\\game\\a\\b"},
        {"drive letter", "C:\\game\\", "D:\\x", "D:\\x"},
        {"network path", "C:\\game\\", "\\\\srv\\s", "\\\\srv\\s"},
        {"network path unified", "C:\\game\\", "//srv/s", "\\\\srv\\s"},
        {"dot alone", "C:\\game\\", ".\\", "C:\\game\\"},
        {"leading separator", "C:\\game\\", "\\a", "C:\\game\\a"},
        {"repeated steps", "C:\\a\\b\\", "..\\.\\..\\c", "C:\\c"},
        {"trail 5C base gets its separator", "C:\\" + kHyo, "a", "C:\\" + kHyo + "\\a"},
        {"trail 5C relative kept whole", "C:\\", kHyo + "/x", "C:\\" + kHyo + "\\x"},
    };
    for (const CombineCase& c : cases) {
        EXPECT_EQ(CombinePath(c.base, c.relative), c.out) << c.what;
    }
}

} // namespace
