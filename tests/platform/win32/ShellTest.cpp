/*
 * Checks which links ShellExecuteA passes to xdg-open and which it refuses. The fixture replaces
 * the spawner with one that records each argument list and answers with m_starts, so the tests
 * compare arguments instead of starting a handler. As in Win32, a result above 32 means success; a
 * refused link gives SE_ERR_ACCESSDENIED and a handler that fails to start gives SE_ERR_FNF.
 */
#include "platform/win32/Shell.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Shell : public testing::Test {
protected:
    void SetUp() override {
        qzplatform::SetShellSpawner([this](const std::vector<std::string>& argv) {
            m_spawned.push_back(argv);
            return m_starts;
        });
    }
    // The spawner captured this, so it has to be taken out before the fixture is destroyed.
    void TearDown() override { qzplatform::SetShellSpawner(nullptr); }

    intptr_t Open(const char* file, const char* verb = "open") {
        // The status comes back in the form of a handle; the cast lets it be compared with 32 and
        // the SE_ERR codes.
        return reinterpret_cast<intptr_t>(
            ShellExecuteA(nullptr, verb, file, nullptr, nullptr, SW_SHOWNORMAL));
    }

    std::vector<std::vector<std::string>> m_spawned;
    // Read at each spawn, so a test can still change it after SetUp.
    bool m_starts = true;
};

TEST_F(Shell, OpensALinkWithXdgOpenAndNoShell) {
    EXPECT_GT(Open("https://example.org/a?b=1"), 32);
    // The scheme is matched without regard to case, and the link is passed on unchanged.
    EXPECT_GT(Open("HTTP://EXAMPLE.ORG"), 32);
    EXPECT_EQ(m_spawned,
              (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.org/a?b=1"},
                                                     {"xdg-open", "HTTP://EXAMPLE.ORG"}}));
}

TEST_F(Shell, AHandlerThatDoesNotStartFails) {
    m_starts = false;
    EXPECT_EQ(Open("https://example.org/"), SE_ERR_FNF);
}

struct Refused {
    const char* name;
    std::string file;
    const char* reason;
    const char* verb = "open";
};

class ShellRefusal : public Shell, public testing::WithParamInterface<Refused> {};

TEST_P(ShellRefusal, StartsNothing) {
    const Refused& c = GetParam();
    const char* reason = qzplatform::ShellOpenRefusal(c.verb, c.file.c_str());
    ASSERT_NE(reason, nullptr);
    EXPECT_STREQ(reason, c.reason);
    EXPECT_EQ(Open(c.file.c_str(), c.verb), SE_ERR_ACCESSDENIED);
    // The refusal has to come before the spawner is reached.
    EXPECT_TRUE(m_spawned.empty());
}

const char kNotALink[] = "not an http:// or https:// link";
const char kNotPrintable[] = "holds a byte that is not printable ASCII";

// The literal in ControlByte is split because a hex escape would otherwise take in the b that
// follows. TooLong is 8 bytes of scheme plus 2041, which makes 2049, one over the limit.
INSTANTIATE_TEST_SUITE_P(Shell, ShellRefusal,
                         testing::Values(Refused{"File", "file:///etc/passwd", kNotALink},
                                         Refused{"Program", "/bin/sh", kNotALink},
                                         Refused{"Script", "javascript:x", kNotALink},
                                         Refused{"Space", "https://a b", kNotPrintable},
                                         Refused{"ControlByte",
                                                 "https://a\x01"
                                                 "b",
                                                 kNotPrintable},
                                         Refused{"HighByte", "https://a\x82\xA0", kNotPrintable},
                                         Refused{"Delete", "https://a\x7F", kNotPrintable},
                                         Refused{"TooLong", "https://" + std::string(2049 - 8, 'a'),
                                                 "longer than 2048 bytes"},
                                         Refused{"NoHost", "https://", "a link without a host"},
                                         Refused{"Option", "--help", kNotALink},
                                         Refused{"OtherVerb", "https://example.org/",
                                                 "only the verb open is supported", "edit"}),
                         [](const testing::TestParamInfo<Refused>& info) {
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name, so the link itself could not serve.
                             return std::string(info.param.name);
                         });

TEST_F(Shell, TheLongestLinkIsAccepted) {
    std::string link = "https://" + std::string(2048 - 8, 'a');
    EXPECT_EQ(qzplatform::ShellOpenRefusal("open", link.c_str()), nullptr);
    EXPECT_GT(Open(link.c_str()), 32);
}

} // namespace
