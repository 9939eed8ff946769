// The "WindowManager" record: its bytes, a save and a load through the save registry and a
// save file, and the records a load refuses.

#include "game/state/SavedObject.h"
#include "presentation/ui/UIButton.h"
#include "tests/presentation/script/ScriptTestSupport.h"
#include "tests/presentation/ui/RecordBytes.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace {

using qztest::RecordBytes;

// The window counts its passes into button 1's offset, so a rebuilt window shows its initial
// state again. A load makes a new engine, which has only the UI API.
constexpr char kCounter[] =
    "void Initialize() { AddUIButton(1, 0, 0, 0, 0, 0, 1, 1, -1, "
    "GetFunctionID('void Count()'), -1, -1); }\n"
    "void Count() { float x = 0; while (true) { x += 1; SetOffset(x, 0, 0); Suspend(); } }\n";

// Tests the saved form of the window set without a device, as nothing is drawn. OpenTwo and Golden
// describe the same two windows, so a change to one needs the same change in the other.
class UIWindowSave : public qztest::UITest {
protected:
    // Window 3 (b, hidden, at (1.5, -2, 3), layer 2) and window 1 (a, at 0, 0, 0, layer 0).
    void OpenTwo() {
        WriteContent("AS\\a.as", kCounter);
        WriteContent("AS\\b.as", kCounter);
        // Window 3 is opened before window 1, so a record that starts with 1 shows sorting by id
        // and not the order of opening.
        ASSERT_TRUE(m_windows.OpenDialog(3, "AS\\b.as", 1.5f, -2.0f, 3.0f, 2));
        ASSERT_TRUE(m_windows.OpenDialog(1, "AS\\a.as", 0.0f, 0.0f, 0.0f, 0));
        m_windows.FindWindow(3)->SetVisible(false);
    }
    // The window count, then for each window its id, script name with a closing 0 byte, visible
    // flag, x, y, z and layer. With 7-letter names a window takes 4 + 8 + 1 + 12 + 4 = 29 bytes,
    // so the record is 4 + 58 = 62 bytes long.
    static std::string Golden() {
        return RecordBytes()
            .U32(2)
            .I32(1).Text("AS\\a.as").U8(1).F32(0).F32(0).F32(0).I32(0)
            .I32(3).Text("AS\\b.as").U8(0).F32(1.5f).F32(-2.0f).F32(3.0f).I32(2)
            .Bytes();
    }
    std::string Saved() {
        SaveDataLoader3::save_ostream out;
        m_windows.Save(out);
        return qztest::Bytes(out);
    }
    // Calls the manager's Load directly, without registry or file, so that a read_error reaches
    // the test.
    void LoadBytes(const std::string& bytes) {
        SaveDataLoader3::save_istream in;
        in.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        m_windows.Load(in, 0);
    }
    float Offset(std::int32_t window) {
        // Nothing is checked for null here: the window must be open and hold control 1.
        return m_windows.FindWindow(window)->FindControl(1)->GetRenderInfo()->offset.x;
    }
};

TEST_F(UIWindowSave, TheRecordHoldsTheSetInIdOrder) {
    OpenTwo();
    // A child dialog is not saved.
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\a.as", 0, 0, 0, 1));
    EXPECT_EQ(Saved(), Golden());
    // An empty set still writes its count, so the record is four zero bytes and not nothing.
    m_windows.Reset();
    EXPECT_EQ(Saved(), RecordBytes().U32(0).Bytes());
}

TEST_F(UIWindowSave, ASavedGameBringsTheSameWindowsBackFromTheirScripts) {
    // The pointer at (500, 500) is far from the 1 by 1 button, yet its handler runs on each pass,
    // so three passes bring the offset to 3.
    OpenTwo();
    for (int i = 0; i < 3; ++i) {
        Pass(500, 500);
    }
    EXPECT_EQ(Offset(1), 3.0f);
    SaveDataLoader3::SaveData saved;
    // The window manager is not passed in; it takes part because the save registry knows it.
    SaveRegisteredObjects(saved);
    ASSERT_TRUE(WriteSaveDataFile("game.sav", saved));
    // Empties the set, so the windows found below can only come from the file.
    m_windows.Reset();
    SaveDataLoader3::SaveData read;
    ReadSaveDataFile("game.sav", read);
    LoadRegisteredObjects(read);
    EXPECT_EQ(m_windows.GetWindows().size(), 2u);
    const CUIWindow* a = m_windows.FindWindow(1);
    const CUIWindow* b = m_windows.FindWindow(3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetScriptName(), "AS\\a.as");
    EXPECT_EQ(b->GetScriptName(), "AS\\b.as");
    EXPECT_EQ(b->GetPosition(), D3DXVECTOR3(1.5f, -2.0f, 3.0f));
    EXPECT_EQ(b->GetLayer(), 2);
    // The table is not in the record but follows from the layer: 2 * 2 + 1 = 5, and 1 for layer 0.
    EXPECT_EQ(b->GetRenderTable(), 5);
    EXPECT_EQ(a->GetRenderTable(), 1);
    EXPECT_FALSE(b->IsVisible());
    EXPECT_TRUE(a->IsVisible());
    // The record holds no control state. The handler starts again from its first line and has had
    // no pass yet.
    EXPECT_EQ(Offset(1), 0.0f) << "the controls start afresh";
    EXPECT_EQ(Saved(), Golden());
}

TEST_F(UIWindowSave, TheLoadWalksTheRegistryAndSkipsAScriptThatNoLongerBuilds) {
    OpenTwo();
    SaveDataLoader3::SaveData saved;
    SaveRegisteredObjects(saved);
    ASSERT_TRUE(WriteSaveDataFile("game.sav", saved));
    // The record names the script but does not contain it, so the load compiles what is on disk
    // now. This text fails to compile, and window 3 is left out while window 1 still opens.
    WriteContent("AS\\b.as", "void Initialize() { nonsense }\n");
    SaveDataLoader3::SaveData read;
    ReadSaveDataFile("game.sav", read);
    LoadRegisteredObjects(read);
    ASSERT_EQ(m_windows.GetWindows().size(), 1u);
    EXPECT_NE(m_windows.FindWindow(1), nullptr);
    EXPECT_NE(Log().find("AS\\b.as("), std::string::npos) << Log();
}

TEST_F(UIWindowSave, AMalformedRecordIsRefusedWithTheWindowsKept) {
    OpenTwo();
    // Kept to compare addresses later: a refused load must leave this very window, not an equal
    // one built again.
    const CUIWindow* a = m_windows.FindWindow(1);
    const std::string golden = Golden();
    // The first row cuts one byte off the last layer, and 3 bytes cannot hold the count. Even with
    // empty names a window needs 22 bytes, so three need 66 and the 58 after the count are too
    // few. In the last row 34 bytes follow a count of 1, enough for one window, so reading gets as
    // far as the name, which never ends.
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {golden.substr(0, golden.size() - 1), "record ends early"},
        {golden.substr(0, 3), "record ends early"},
        {"", "record ends early"},
        {RecordBytes().U32(0xFFFFFFFFu).Bytes() + golden.substr(4),
         "4294967295 windows cannot fit in"},
        {RecordBytes().U32(3).Bytes() + golden.substr(4), "3 windows cannot fit in 58 bytes"},
        {RecordBytes().U32(1).I32(1).Bytes() + std::string(30, 'A'), "string without its 0 byte"},
    };
    for (const auto& c : cases) {
        try {
            LoadBytes(c.bytes);
            ADD_FAILURE() << "no error for " << c.reason;
        } catch (const SaveDataLoader3::read_error& e) {
            const std::string what = e.what();
            // Searching backwards from position 0 can match only at the start, so this checks the
            // prefix.
            EXPECT_EQ(what.rfind("WindowManager: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
        EXPECT_EQ(m_windows.FindWindow(1), a) << c.reason;
        EXPECT_EQ(m_windows.GetWindows().size(), 2u) << c.reason;
    }
    // Bytes after the last window are not read.
    LoadBytes(RecordBytes().U32(0).Bytes() + "extra");
    EXPECT_TRUE(m_windows.GetWindows().empty());
}

} // namespace
