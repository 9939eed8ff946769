// The SDL backend read the way the engine reads it, with events pushed as SDL's driver would
// post them and taken through the window layer's real pump.

#include "platform/dinput/Backend.h"
#include "platform/win32/Window.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/InputFixtures.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using qztest::Pump;

// Gives each test a shown window in front, with a keyboard and a mouse already acquired for it.
// Pushed events reach the devices only through Pump(), so a test pushes, pumps and then reads.
class SdlInput : public testing::Test {
protected:
    // The window has to be in front before Make runs, because a foreground device cannot be
    // acquired in the background.
    void SetUp() override {
        ASSERT_NE(m_window.Hwnd(), nullptr);
        ShowWindow(m_window.Hwnd(), SW_SHOW);
        Pump();
        ASSERT_EQ(GetForegroundWindow(), m_window.Hwnd());
        ASSERT_EQ(DirectInput8CreateInstance(&m_input), DI_OK);
        ASSERT_EQ(m_input->Initialize(nullptr, DIRECTINPUT_VERSION), DI_OK);
        m_keyboard = Make(GUID_SysKeyboard, c_dfDIKeyboard);
        m_mouse = Make(GUID_SysMouse, c_dfDIMouse);
    }
    // Googletest runs this even when an assertion stopped SetUp half way, hence the null checks.
    // The devices go before the interface that made them, and the window, a member, outlives both.
    void TearDown() override {
        for (IDirectInputDevice8A* device : {m_keyboard, m_mouse}) {
            if (device != nullptr) {
                device->Unacquire();
                device->Release();
            }
        }
        if (m_input != nullptr) {
            m_input->Release();
        }
    }

    // Format, then cooperative level, then Acquire: the device refuses to be acquired without a
    // format. The checks are EXPECTs because a fatal assertion cannot be used in a function that
    // returns a value. The caller owns the device.
    IDirectInputDevice8A* Make(REFGUID guid, const DIDATAFORMAT& format) {
        IDirectInputDevice8A* device = nullptr;
        EXPECT_EQ(m_input->CreateDevice(guid, &device, nullptr), DI_OK);
        if (device == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(Hwnd(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
                  DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }
    HWND Hwnd() const { return m_window.Hwnd(); }
    // Tests that expect a failed read pass its error code and ignore the returned array.
    std::array<BYTE, 256> Keys(HRESULT expected = DI_OK) {
        std::array<BYTE, 256> keys{};
        EXPECT_EQ(m_keyboard->GetDeviceState(keys.size(), keys.data()), expected);
        return keys;
    }
    // Reading takes the motion and wheel totals with it, so a test that checks several fields
    // keeps one result instead of calling this twice.
    DIMOUSESTATE Mouse(HRESULT expected = DI_OK) {
        DIMOUSESTATE state{};
        EXPECT_EQ(m_mouse->GetDeviceState(sizeof state, &state), expected);
        return state;
    }

    qztest::TestWindow m_window{320, 200};
    IDirectInput8A* m_input = nullptr;
    IDirectInputDevice8A* m_keyboard = nullptr;
    IDirectInputDevice8A* m_mouse = nullptr;
};

TEST_F(SdlInput, TheNineKeysOfTheGameReadDownUnderTheirCodes) {
    const struct {
        SDL_Scancode scancode;
        BYTE code;
        const char* name;
    } keys[] = {
        {SDL_SCANCODE_RETURN, 0x1C, "RETURN"},  {SDL_SCANCODE_KP_ENTER, 0x9C, "NUMPADENTER"},
        {SDL_SCANCODE_LCTRL, 0x1D, "LCONTROL"}, {SDL_SCANCODE_RCTRL, 0x9D, "RCONTROL"},
        {SDL_SCANCODE_SPACE, 0x39, "SPACE"},    {SDL_SCANCODE_LALT, 0x38, "LMENU"},
        {SDL_SCANCODE_RALT, 0xB8, "RMENU"},     {SDL_SCANCODE_UP, 0xC8, "UP"},
        {SDL_SCANCODE_DOWN, 0xD0, "DOWN"},
    };
    for (const auto& key : keys) {
        // The name lookup and the device state have to agree on the code.
        EXPECT_EQ(qzdinput::KeyCodeOfName(key.name), key.code) << key.name;
        qztest::PushKey(Hwnd(), key.scancode, true);
        Pump();
        std::array<BYTE, 256> down = Keys();
        // The whole array is checked because paired keys are easily confused: the right or numpad
        // key has the code of its twin plus 0x80, as in 0x1C and 0x9C for the two Enter keys.
        for (int code = 0; code < 256; ++code) {
            EXPECT_EQ(down[code], code == key.code ? 0x80 : 0x00) << key.name << " " << code;
        }
        // Without the release this key would still read down in the next round, where only one
        // code may be set.
        qztest::PushKey(Hwnd(), key.scancode, false);
        Pump();
        EXPECT_EQ(Keys()[key.code], 0x00) << key.name;
    }
    EXPECT_EQ(qzdinput::HeldKeysAndButtons(), 0);
}

TEST_F(SdlInput, KeysWithoutACodeAreNotRead) {
    qztest::PushKey(Hwnd(), SDL_SCANCODE_F13, true);
    Pump();
    EXPECT_EQ(Keys(), (std::array<BYTE, 256>{}));
    // A key without a code is left out of the held count as well, not only out of the array.
    EXPECT_EQ(qzdinput::HeldKeysAndButtons(), 0);
    qztest::PushKey(Hwnd(), SDL_SCANCODE_F13, false);
    Pump();
}

TEST_F(SdlInput, ButtonsOneToFourLandInTheirPlaces) {
    // SDL numbers left, middle, right, X1; the mouse state has left, right, middle, fourth.
    const struct {
        Uint8 button;
        int index;
    } buttons[] = {
        {SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_X1, 3}};
    for (const auto& b : buttons) {
        qztest::PushButton(Hwnd(), b.button, true);
        Pump();
        DIMOUSESTATE state = Mouse();
        // Right is SDL's button 3 but place 1, and middle is button 2 and place 2, so copying
        // SDL's order would swap them. Checking the four places catches a press that lands in two.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(state.rgbButtons[i], i == b.index ? 0x80 : 0x00)
                << "button " << int(b.button) << " place " << i;
        }
        qztest::PushButton(Hwnd(), b.button, false);
        Pump();
        EXPECT_EQ(Mouse().rgbButtons[b.index], 0x00) << int(b.button);
    }
    // The fifth button has no place.
    qztest::PushButton(Hwnd(), SDL_BUTTON_X2, true);
    Pump();
    // Like a key without a code, it must not count as held.
    EXPECT_EQ(qzdinput::HeldKeysAndButtons(), 0);
    qztest::PushButton(Hwnd(), SDL_BUTTON_X2, false);
    Pump();
}

TEST_F(SdlInput, TheWheelCounts120ANotchSinceTheLastRead) {
    const struct {
        const char* name;
        std::vector<std::pair<int, bool>> wheels; // notches, flipped
        LONG lZ;
    } cases[] = {
        {"one notch away", {{1, false}}, 120},
        {"two toward", {{-2, false}}, -240},
        {"summed", {{1, false}, {-3, false}}, -240},
        {"flipped away reads toward", {{1, true}}, -120},
        {"flipped toward reads away", {{-2, true}}, 240},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) {
        // The events of a case are queued together and pumped once, so a single read has to return
        // their sum: 1 and -3 notches make -2, times 120 is -240. A flipped event changes sign
        // first, so -2 gives 240.
        for (const auto& [notches, flipped] : c.wheels) {
            qztest::PushWheel(Hwnd(), notches, flipped);
        }
        Pump();
        // This read also clears the total for the next case; the last one, with no events, would
        // otherwise still show 240.
        EXPECT_EQ(Mouse().lZ, c.lZ) << c.name;
    }
    // Motion sums the same way.
    qztest::PushMotion(Hwnd(), 10, 10, 3, -1);
    // The relative steps are added up, 3 + 2 and -1 + 4; the positions do not enter the result.
    qztest::PushMotion(Hwnd(), 12, 14, 2, 4);
    Pump();
    DIMOUSESTATE state = Mouse();
    EXPECT_EQ(state.lX, 5);
    EXPECT_EQ(state.lY, 3);
    // The read before took the motion, so nothing is left.
    EXPECT_EQ(Mouse().lX, 0);
}

TEST_F(SdlInput, LosingTheFocusReadsNothingUntilTheDeviceIsAcquiredAgain) {
    qztest::PushKey(Hwnd(), SDL_SCANCODE_RETURN, true);
    qztest::PushButton(Hwnd(), SDL_BUTTON_LEFT, true);
    Pump();
    EXPECT_EQ(Keys()[DIK_RETURN], 0x80);
    EXPECT_EQ(Mouse().rgbButtons[0], 0x80);

    qztest::PushFocus(Hwnd(), false);
    Pump();
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // Unacquired: every read fails, so the game sees everything up; in the background the
    // device cannot be acquired again.
    Keys(DIERR_INPUTLOST);
    Mouse(DIERR_INPUTLOST);
    // Acquire fails while the window is in the background, and afterwards the read error is "not
    // acquired" instead of "lost".
    EXPECT_EQ(m_keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    Keys(DIERR_NOTACQUIRED);

    qztest::PushFocus(Hwnd(), true);
    // This notch arrives while the mouse is still unacquired; lZ is 0 further down because it is
    // dropped instead of being saved up as 120.
    qztest::PushWheel(Hwnd(), 1);
    Pump();
    EXPECT_EQ(GetForegroundWindow(), Hwnd());
    // Getting the focus back is not enough: the device stays unusable until Acquire is called.
    Keys(DIERR_NOTACQUIRED);
    ASSERT_EQ(m_keyboard->Acquire(), DI_OK);
    ASSERT_EQ(m_mouse->Acquire(), DI_OK);
    // Still held: back after the re-acquire; what moved while away is not reported.
    EXPECT_EQ(Keys()[DIK_RETURN], 0x80);
    DIMOUSESTATE state = Mouse();
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.lZ, 0);

    // Out and back in between two reads still loses the device.
    qztest::PushFocus(Hwnd(), false);
    qztest::PushFocus(Hwnd(), true);
    // Both focus changes are handled in one pump, so the window is in front before and after it.
    // The loss has to be remembered, not worked out from the current foreground window.
    Pump();
    Keys(DIERR_INPUTLOST);
    EXPECT_EQ(m_keyboard->Acquire(), DI_OK);
    // A second Acquire is harmless but answers DI_NOEFFECT, so a caller comparing with DI_OK alone
    // would take it for a failure.
    EXPECT_EQ(m_keyboard->Acquire(), DI_NOEFFECT);

    qztest::PushKey(Hwnd(), SDL_SCANCODE_RETURN, false);
    qztest::PushButton(Hwnd(), SDL_BUTTON_LEFT, false);
    Pump();
    EXPECT_EQ(qzdinput::HeldKeysAndButtons(), 0);
}

TEST_F(SdlInput, AHiddenOrDestroyedWindowIsNoLongerInFront) {
    ShowWindow(Hwnd(), SW_HIDE);
    // No Pump is needed here: hiding, showing and destroying change the foreground window at once.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    Keys(DIERR_INPUTLOST);
    ShowWindow(Hwnd(), SW_SHOW);
    EXPECT_EQ(m_keyboard->Acquire(), DI_OK);
    // A second window takes the front when shown, which costs the first window's keyboard its
    // acquisition.
    qztest::TestWindow other(32, 32);
    ShowWindow(other.Hwnd(), SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), other.Hwnd());
    Keys(DIERR_INPUTLOST);
    DestroyWindow(other.Hwnd());
    // The front is not handed back to the fixture's window, although that one is still visible.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(SdlInput, CallsOutOfOrderAreRefused) {
    IDirectInputDevice8A* device = nullptr;
    ASSERT_EQ(m_input->CreateDevice(GUID_SysKeyboard, &device, nullptr), DI_OK);
    std::array<BYTE, 256> keys{};
    // No data format yet.
    EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->GetDeviceState(keys.size(), keys.data()), DIERR_INVALIDPARAM);
    // A keyboard takes only the keyboard format, and the refused call leaves the device without
    // one.
    EXPECT_EQ(device->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    ASSERT_EQ(device->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    // DISCL_FOREGROUND alone does not say whether the access is exclusive, and that choice is
    // required.
    EXPECT_EQ(device->SetCooperativeLevel(Hwnd(), DISCL_FOREGROUND), DIERR_INVALIDPARAM);
    ASSERT_EQ(device->SetCooperativeLevel(Hwnd(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    // The device is now fully set up, so the error changes from a bad parameter to "not acquired".
    EXPECT_EQ(device->GetDeviceState(keys.size(), keys.data()), DIERR_NOTACQUIRED);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // The buffer size has to match the data format, which is 256 bytes for the keyboard.
    EXPECT_EQ(device->GetDeviceState(16, keys.data()), DIERR_INVALIDPARAM);
    // The format is fixed while the device is acquired, even if it is the same one again.
    EXPECT_EQ(device->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    device->Release();

    IDirectInput8A* fresh = nullptr;
    ASSERT_EQ(DirectInput8CreateInstance(&fresh), DI_OK);
    // An interface makes no devices until Initialize has succeeded.
    EXPECT_EQ(fresh->CreateDevice(GUID_SysKeyboard, &device, nullptr), DIERR_NOTINITIALIZED);
    // One version below and one above the DIRECTINPUT_VERSION that SetUp passes; each has its own
    // error.
    EXPECT_EQ(fresh->Initialize(nullptr, 0x0700), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(fresh->Initialize(nullptr, 0x0900), DIERR_BETADIRECTINPUTVERSION);
    fresh->Release();
}

} // namespace
