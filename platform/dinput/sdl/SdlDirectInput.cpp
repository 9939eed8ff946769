// DirectInput over SDL. The keyboard and the mouse read a state kept from the events the window
// layer's pump hands over (SDL updates its own only from driver events, so pushed events reach
// this state too); game controllers are SDL joysticks, opened by instance id. Main thread only.

#include "platform/dinput/Backend.h"

#include "platform/win32/Window.h"

#include <SDL.h>

#include <array>
#include <bit>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// SDL scancodes and DIK codes both name a key by its place on the board, so one fixed pairing
// serves every keyboard layout.
struct ScancodeKey {
    SDL_Scancode scancode;
    BYTE dik;
};

// The order of the pairs does not matter, since DikOf copies them into an array indexed by
// scancode. If a scancode were listed twice, the later pair would win.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
};

// 0 for a key without a DirectInput code.
BYTE DikOf(SDL_Scancode scancode) {
    // Built on the first call and kept. Scancodes without a pair keep the 0 they are initialised
    // with, which TakeSdlEvent takes as a key to ignore.
    static const std::array<BYTE, SDL_NUM_SCANCODES> table = [] {
        std::array<BYTE, SDL_NUM_SCANCODES> t{};
        for (const ScancodeKey& key : kScancodeKeys) {
            t[key.scancode] = key.dik;
        }
        return t;
    }();
    // The scancode comes straight from an event, so it is checked against the array's bounds
    // before it is used as an index.
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? table[scancode] : 0;
}

// The mouse state's button index of an SDL button; -1 for buttons it has no place for.
int ButtonIndexOf(Uint8 button) {
    // The two numberings differ in order as well as in base: SDL counts left, middle, right from
    // 1, while the mouse state has right at 1 and middle at 2. Subtracting one would swap those
    // two.
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

// SDL reports whole notches, the mouse state 120 units for each.
constexpr LONG kWheelDelta = 120;

// What the events said so far. Motion and the wheel are running totals; each device reads what
// came since its own last read.
struct EventState {
    // Indexed by DIK code, not by SDL scancode, so that ReadKeyboard can copy it straight across.
    std::array<bool, 256> keys{};
    BYTE buttons = 0; // bit i: rgbButtons[i]
    // The totals are never reset. A reader subtracts the total it saw last, so one device's read
    // takes nothing from another's.
    long long wheel = 0;
    long long motionX = 0;
    long long motionY = 0;
};

// Shared by every keyboard and mouse device. TakeSdlEvent writes it and the devices only read it.
EventState g_events;

// A difference too large for a LONG stops at the nearest limit instead of wrapping round to the
// other sign.
LONG Clamped(long long value) {
    constexpr long long lo = std::numeric_limits<LONG>::min();
    constexpr long long hi = std::numeric_limits<LONG>::max();
    return static_cast<LONG>(value < lo ? lo : (value > hi ? hi : value));
}

// A joystick's instance id in the GUID that enumeration hands out and CreateDevice takes.
constexpr std::uint16_t kJoystickTag2 = 0x515A;
constexpr std::uint16_t kJoystickTag3 = 0x4A53;

// Data4 stays all zero. Instance id 3, for example, gives Data1 = 3 followed by the two tags.
GUID JoystickGuid(SDL_JoystickID id) {
    return GUID{static_cast<std::uint32_t>(id), kJoystickTag2, kJoystickTag3, {}};
}

// Building the GUID again from Data1 and comparing the whole also checks that Data4 is zero, which
// the two tags alone would not show.
bool IsJoystickGuid(REFGUID guid) {
    return guid.Data2 == kJoystickTag2 && guid.Data3 == kJoystickTag3 &&
           guid == JoystickGuid(static_cast<SDL_JoystickID>(guid.Data1));
}

// Game controllers need SDL's joystick subsystem; each holder keeps one start-up of it.
bool StartJoysticks() {
    // Whether the game may read its controllers is this layer's foreground rule, not SDL's
    // keyboard focus (which the offscreen driver never gives).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL counts the starts of a subsystem, so each success here needs one SDL_QuitSubSystem: from
    // a joystick device's Release, from DirectInput's Release, or from CreateDevice when the
    // joystick cannot be opened. A failed start must not be paired with one.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "Game controllers cannot be read: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

// One class serves all three kinds of device. The caller sets the data format, then acquires, then
// reads; keyboard and mouse reads come from g_events, while a joystick is asked through SDL. A
// joystick device owns its open handle and one start of the joystick subsystem, and gives both
// back when the last reference goes.
class Device final : public IDirectInputDevice8A {
public:
    enum class Kind { Keyboard, Mouse, Joystick };

    explicit Device(Kind kind, SDL_Joystick* joystick = nullptr)
        : m_kind(kind), m_joystick(joystick) {}

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // Kept in a local because the member no longer exists after the delete below.
        ULONG left = --m_refs;
        if (left == 0) {
            // The handle is closed first, while the subsystem it belongs to is still running.
            if (m_joystick != nullptr) {
                SDL_JoystickClose(m_joystick);
                SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
            }
            delete this;
        }
        return left;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (m_acquired) {
            return DIERR_ACQUIRED;
        }
        // The address is compared, not the contents, so only the library's own format object for
        // this kind is accepted. The casts in GetDeviceState rely on this: the format fixes which
        // structure the caller passes.
        if (format != &ExpectedFormat()) {
            return DIERR_INVALIDPARAM;
        }
        m_format = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        // Exactly one flag of each pair must be given. Exclusive with foreground passes; exclusive
        // with nonexclusive, or neither of them, is refused. Of the stored flags only the
        // foreground one changes how the device behaves later.
        const DWORD share = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        const DWORD place = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        if (share == 0 || share == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE) || place == 0 ||
            place == (DISCL_FOREGROUND | DISCL_BACKGROUND) || !IsWindow(window)) {
            return DIERR_INVALIDPARAM;
        }
        m_window = window;
        m_flags = flags;
        return DI_OK;
    }

    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
        // The one property taken is the range of a joystick axis, with the axis named by its
        // offset in the joystick state.
        if (m_kind != Kind::Joystick || !(property == DIPROP_RANGE) || header == nullptr ||
            header->dwSize != sizeof(DIPROPRANGE) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
            header->dwHow != DIPH_BYOFFSET) {
            return DIERR_INVALIDPARAM;
        }
        // The header is the first member of DIPROPRANGE, and dwSize has just been checked to be
        // that of the whole structure, so the limits behind it may be read.
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        // An empty or reversed range is refused, which keeps the span in Scaled positive.
        if (range->lMin >= range->lMax) {
            return DIERR_INVALIDPARAM;
        }
        // Only the X and Y axes have a range here; any other offset leaves the pointer null and is
        // refused below.
        Range* axis = header->dwObj == DIJOFS_X   ? &m_rangeX
                      : header->dwObj == DIJOFS_Y ? &m_rangeY
                                                  : nullptr;
        if (axis == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *axis = Range{range->lMin, range->lMax};
        return DI_OK;
    }

    HRESULT Acquire() override {
        if (m_format == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        // This also clears an acquisition that ended with the loss of the foreground, so such a
        // device goes on to be acquired afresh instead of answering DI_NOEFFECT.
        if (StillAcquired()) {
            return DI_NOEFFECT;
        }
        if ((m_flags & DISCL_FOREGROUND) != 0 && GetForegroundWindow() != m_window) {
            return DIERR_OTHERAPPHASPRIO;
        }
        // An unplugged joystick keeps its handle, so its presence has to be asked for separately.
        if (m_joystick != nullptr && !SDL_JoystickGetAttached(m_joystick)) {
            return DIERR_UNPLUGGED;
        }
        m_acquired = true;
        // StillAcquired compares against this count to notice a foreground change between two
        // calls.
        m_foregroundChanges = qzplatform::ForegroundChanges();
        // What moved while the device was not acquired is not reported.
        m_readWheel = g_events.wheel;
        m_readX = g_events.motionX;
        m_readY = g_events.motionY;
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (!m_acquired) {
            return DI_NOEFFECT;
        }
        m_acquired = false;
        return DI_OK;
    }

    HRESULT Poll() override {
        // Keyboard and mouse state arrives through TakeSdlEvent, so there is nothing to fetch for
        // them.
        if (m_kind != Kind::Joystick) {
            return DI_NOEFFECT;
        }
        if (!StillAcquired()) {
            return DIERR_NOTACQUIRED;
        }
        // Refreshes the axes and buttons that ReadJoystick picks up. GetDeviceState does no
        // refresh of its own, so a joystick is polled before it is read.
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(m_joystick)) {
            m_acquired = false;
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        // The size must be that of the chosen format, since the readers below fill the whole
        // structure without checking again.
        if (data == nullptr || m_format == nullptr || size != m_format->dwDataSize) {
            return DIERR_INVALIDPARAM;
        }
        // The two checks tell apart a device that was not acquired and one that has just lost its
        // window's foreground. The loss is reported once as DIERR_INPUTLOST; StillAcquired clears
        // the flag, so the next read gives DIERR_NOTACQUIRED until Acquire succeeds.
        if (!m_acquired) {
            return DIERR_NOTACQUIRED;
        }
        if (!StillAcquired()) {
            return DIERR_INPUTLOST;
        }
        switch (m_kind) {
        case Kind::Keyboard:
            ReadKeyboard(static_cast<BYTE*>(data));
            return DI_OK;
        case Kind::Mouse:
            ReadMouse(static_cast<DIMOUSESTATE*>(data));
            return DI_OK;
        case Kind::Joystick:
            // The joystick may have been pulled out since the last Poll. Dropping the acquisition
            // makes the caller go through Acquire, which answers DIERR_UNPLUGGED while it is gone.
            if (!SDL_JoystickGetAttached(m_joystick)) {
                m_acquired = false;
                return DIERR_INPUTLOST;
            }
            ReadJoystick(static_cast<DIJOYSTATE*>(data));
            return DI_OK;
        }
        return DIERR_GENERIC;
    }

private:
    struct Range {
        LONG min;
        LONG max;
    };

    const DIDATAFORMAT& ExpectedFormat() const {
        switch (m_kind) {
        case Kind::Keyboard:
            return c_dfDIKeyboard;
        case Kind::Mouse:
            return c_dfDIMouse;
        case Kind::Joystick:
            break;
        }
        return c_dfDIJoystick;
    }

    // A foreground device stays acquired only while its window has kept the foreground since
    // the Acquire; losing it once unacquires the device even when the window is back.
    bool StillAcquired() {
        if (!m_acquired) {
            return false;
        }
        // With a count of 4 at Acquire and 6 now, the device is dropped though its window may be
        // in front again. Background devices skip both tests.
        if ((m_flags & DISCL_FOREGROUND) != 0 &&
            (qzplatform::ForegroundChanges() != m_foregroundChanges ||
             GetForegroundWindow() != m_window)) {
            m_acquired = false;
        }
        return m_acquired;
    }

    // A pressed key is marked by the high bit, as in DirectInput's own keyboard state. The buffer
    // needs one byte for each of the 256 codes.
    void ReadKeyboard(BYTE* keys) const {
        for (std::size_t i = 0; i < g_events.keys.size(); ++i) {
            keys[i] = g_events.keys[i] ? 0x80 : 0x00;
        }
    }

    // Motion and wheel are what came since this device's last read or Acquire: a total of 50
    // against a mark of 30 reports 20, and a second read with no new event reports 0. Buttons are
    // the present state and do not depend on the marks.
    void ReadMouse(DIMOUSESTATE* state) {
        state->lX = Clamped(g_events.motionX - m_readX);
        state->lY = Clamped(g_events.motionY - m_readY);
        state->lZ = Clamped(g_events.wheel - m_readWheel);
        // The marks move to the full totals even if a difference was clamped, so the part cut off
        // is not reported later.
        m_readX = g_events.motionX;
        m_readY = g_events.motionY;
        m_readWheel = g_events.wheel;
        for (int i = 0; i < 4; ++i) {
            state->rgbButtons[i] = (g_events.buttons & (1u << i)) != 0 ? 0x80 : 0x00;
        }
    }

    static LONG Scaled(Sint16 value, Range range) {
        // -32768 gives the minimum, 32767 the maximum, rounded to the nearest step.
        const long long span = static_cast<long long>(range.max) - range.min;
        // Shifts the value to 0..65535. For a range of -1000 to 1000 the span is 2000, and a
        // centred stick gives (32768 * 2000 + 32767) / 65535 = 1000, so the result is 0. The added
        // 32767 is half the divisor, which does the rounding; 64 bits are needed because the
        // product outgrows 32.
        const long long offset = static_cast<long long>(value) + 32768;
        return static_cast<LONG>(range.min + (offset * span + 32767) / 65535);
    }

    void ReadJoystick(DIJOYSTATE* state) const {
        *state = DIJOYSTATE{};
        // DirectInput's value for a centred hat. The zero left by the reset would mean a hat
        // pushed forward.
        for (DWORD& pov : state->rgdwPOV) {
            pov = 0xFFFFFFFFu;
        }
        // A joystick without one of these axes reads as centred there, not as pushed to the
        // minimum.
        const int axes = SDL_JoystickNumAxes(m_joystick);
        state->lX =
            axes > 0 ? Scaled(SDL_JoystickGetAxis(m_joystick, 0), m_rangeX) : Middle(m_rangeX);
        state->lY =
            axes > 1 ? Scaled(SDL_JoystickGetAxis(m_joystick, 1), m_rangeY) : Middle(m_rangeY);
        const int buttons = SDL_JoystickNumButtons(m_joystick);
        // DIJOYSTATE has room for 32 buttons; those beyond are left out.
        for (int i = 0; i < buttons && i < 32; ++i) {
            state->rgbButtons[i] = SDL_JoystickGetButton(m_joystick, i) != 0 ? 0x80 : 0x00;
        }
    }

    // Added in 64 bits so that two large limits cannot overflow. The default range 0 to 65535
    // gives 32767.
    static LONG Middle(Range range) {
        return static_cast<LONG>((static_cast<long long>(range.min) + range.max) / 2);
    }

    Kind m_kind;
    // Null except for Kind::Joystick. Owned by the device and closed in Release.
    SDL_Joystick* m_joystick;
    // The creator holds the first reference.
    ULONG m_refs = 1;
    // Null until SetDataFormat succeeds; Acquire and GetDeviceState refuse to work before that.
    const DIDATAFORMAT* m_format = nullptr;
    HWND m_window = nullptr;
    // Without a SetCooperativeLevel the device can be acquired and read whatever window is in
    // front.
    DWORD m_flags = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_acquired = false;
    unsigned m_foregroundChanges = 0;
    // The totals of g_events up to which this device has already reported.
    long long m_readWheel = 0;
    long long m_readX = 0;
    long long m_readY = 0;
    // DirectInput's default range until the game sets one.
    Range m_rangeX{0, 65535};
    Range m_rangeY{0, 65535};
};

// Initialize has to succeed before CreateDevice or EnumDevices will work. The devices made do not
// refer back to this object, and a joystick device holds its own start of the subsystem, so
// devices may outlive it.
class DirectInput final : public IDirectInput8A {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) {
            if (m_joysticksStarted) {
                SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
            }
            delete this;
        }
        return left;
    }

    HRESULT Initialize(HINSTANCE, DWORD version) override {
        // The version must match exactly: a higher one is refused as a beta, a lower one as too
        // old.
        if (version != DIRECTINPUT_VERSION) {
            return version > DIRECTINPUT_VERSION ? DIERR_BETADIRECTINPUTVERSION
                                                 : DIERR_OLDDIRECTINPUTVERSION;
        }
        m_initialized = true;
        return DI_OK;
    }

    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void*) override {
        if (device == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *device = nullptr;
        if (!m_initialized) {
            return DIERR_NOTINITIALIZED;
        }
        if (guid == GUID_SysKeyboard) {
            *device = new Device(Device::Kind::Keyboard);
            return DI_OK;
        }
        if (guid == GUID_SysMouse) {
            *device = new Device(Device::Kind::Mouse);
            return DI_OK;
        }
        // The order matters: the subsystem is started only once the GUID has proved to be a
        // joystick's, so a refused GUID leaves no start to give back.
        if (!IsJoystickGuid(guid) || !StartJoysticks()) {
            return DIERR_DEVICENOTREG;
        }
        const auto id = static_cast<SDL_JoystickID>(guid.Data1);
        SDL_Joystick* joystick = nullptr;
        // SDL opens by index, and indices shift as controllers come and go, so the index is looked
        // up again from the instance id.
        for (int i = 0; i < SDL_NumJoysticks() && joystick == nullptr; ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                joystick = SDL_JoystickOpen(i);
            }
        }
        if (joystick == nullptr) {
            // No device was made to take over the start from StartJoysticks, so it is given back
            // here. On success it passes to the new device, which ends it in Release.
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
            return DIERR_DEVICENOTREG;
        }
        *device = new Device(Device::Kind::Joystick, joystick);
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* ref,
                        DWORD) override {
        if (callback == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        if (!m_initialized) {
            return DIERR_NOTINITIALIZED;
        }
        // Other classes list nothing, which still counts as success.
        if (deviceType != DI8DEVCLASS_GAMECTRL) {
            return DI_OK;
        }
        // The start is kept until Release, so the subsystem keeps running between listing a
        // controller and opening it. If it fails, the list is simply empty, and the next call
        // tries again.
        if (!m_joysticksStarted) {
            m_joysticksStarted = StartJoysticks();
            if (!m_joysticksStarted) {
                return DI_OK;
            }
        }
        // The controllers present now, in SDL's index order; the callback may open them.
        std::vector<DIDEVICEINSTANCEA> found;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            DIDEVICEINSTANCEA instance{};
            instance.dwSize = sizeof instance;
            instance.guidInstance = JoystickGuid(SDL_JoystickGetDeviceInstanceID(i));
            const char* name = SDL_JoystickNameForIndex(i);
            // A name too long for the field is cut and still terminated; a missing one becomes
            // empty.
            std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "%s",
                          name != nullptr ? name : "");
            found.push_back(instance);
        }
        for (const DIDEVICEINSTANCEA& instance : found) {
            if (callback(&instance, ref) == DIENUM_STOP) {
                break;
            }
        }
        return DI_OK;
    }

private:
    ULONG m_refs = 1;
    bool m_initialized = false;
    bool m_joysticksStarted = false;
};

} // namespace

namespace qzdinput {

// The caller receives the only reference and must call Initialize before using the object.
HRESULT CreateSdlDirectInput(IDirectInput8A** object) {
    *object = new DirectInput();
    return DI_OK;
}

// Every change to the keyboard and mouse state is made here. A key or button stays down until its
// release event is handed over, so releases must not be held back.
void TakeSdlEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Repeated key-down events of a held key just set the same flag again.
        if (BYTE dik = DikOf(event.key.keysym.scancode); dik != 0) {
            g_events.keys[dik] = event.type == SDL_KEYDOWN;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (int index = ButtonIndexOf(event.button.button); index >= 0) {
            const BYTE bit = static_cast<BYTE>(1u << index);
            g_events.buttons = event.type == SDL_MOUSEBUTTONDOWN ? (g_events.buttons | bit)
                                                                 : (g_events.buttons & ~bit);
        }
        break;
    case SDL_MOUSEWHEEL: {
        long long notches = event.wheel.y;
        // With a flipped wheel SDL reports the opposite sign. A y of -1 becomes 1 and adds 120,
        // keeping positive as away from the user.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            notches = -notches;
        }
        g_events.wheel += notches * kWheelDelta;
        break;
    }
    case SDL_MOUSEMOTION:
        // The relative motion is summed, not the pointer's position, so movement still counts
        // where the pointer is stopped at an edge if SDL reports it.
        g_events.motionX += event.motion.xrel;
        g_events.motionY += event.motion.yrel;
        break;
    default:
        break;
    }
}

// Counts keys and mouse buttons together: Shift held with the left and right buttons gives 3.
int HeldKeysAndButtons() {
    int held = std::popcount(static_cast<unsigned>(g_events.buttons));
    for (bool down : g_events.keys) {
        held += down ? 1 : 0;
    }
    return held;
}

} // namespace qzdinput
