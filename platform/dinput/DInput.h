/*
 * Declares the types, numbers and abstract classes through which input devices are opened and
 * read. A caller creates the DirectInput object, initialises it, then opens a device by GUID,
 * either a system one or one reported by EnumDevices. The device is given a data format and a
 * cooperative level and acquired, after which GetDeviceState fills a state structure whose size
 * matches the format. Lifetimes are reference counted through Release, and outcomes come back as
 * HRESULTs. One key table at the end yields the DIK_ constants and also the names looked up by
 * KeyCodeOfName.
 */
#pragma once
// The DirectInput 8 surface the engine calls: the DirectInput object, its devices (keyboard,
// mouse, game controllers) read by polling, their data formats and states. Only the members the
// engine uses are declared; the numbers are DirectInput's. Two backends stand behind it (SDL, and
// a scripted fake for tests), chosen through platform/dinput/Backend.h.

#include "platform/win32/WinTypes.h"

#include <cstdint>

// Sixteen bytes with no padding (4 + 2 + 2 + 8). It stays a plain aggregate so that the constants
// and the backends can build one with a braced list.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using REFGUID = const GUID&;

// Compares field by field, so a GUID matches by value whichever object it is read from; a backend
// can tell the keyboard from the mouse this way although the two differ only in the low byte of
// Data1, 0x61 against 0x60.
constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// Test results with SUCCEEDED or FAILED instead of comparing with DI_OK: DI_NOEFFECT below is also
// a success, and a second Acquire in a row returns it.
constexpr HRESULT DI_OK = S_OK;
// Acquire of a device already acquired, Poll of a device that needs none.
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DIERR_GENERIC = E_FAIL;
constexpr HRESULT DIERR_OUTOFMEMORY = E_OUTOFMEMORY;
// This code and the ones after it are written unsigned and cast because their top bit is set; as a
// signed HRESULT they are negative, which is what FAILED looks for. Those starting 0x8007 carry a
// Win32 error in the low 16 bits, here 0x57, or 87, invalid parameter.
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
// Another window is in front: a foreground device cannot be acquired.
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
// Access held until now was taken away. The device object remains usable, but it has to be
// acquired again before its state can be read.
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
// For operations refused while the device is acquired, such as changing its data format; Unacquire
// comes first.
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);

// SetCooperativeLevel takes one of the first two flags joined with one of the last two:
// non-exclusive and foreground is 0x02 | 0x04 = 0x06.
constexpr DWORD DISCL_EXCLUSIVE = 0x01;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
constexpr DWORD DISCL_FOREGROUND = 0x04;
constexpr DWORD DISCL_BACKGROUND = 0x08;

constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x01;
// What the enumeration callback returns. Stop is zero, so a callback that returns false ends the
// listing after the current device.
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// The system keyboard and the system mouse.
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;

struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    // The size of the state GetDeviceState fills.
    DWORD dwDataSize;
};
// Absolute axes report a position, relative ones the movement since the previous read: a stick
// held right keeps giving the same value, a mouse at rest gives zero.
constexpr DWORD DIDF_ABSAXIS = 0x01;
constexpr DWORD DIDF_RELAXIS = 0x02;
// 256 key bytes; the mouse's DIMOUSESTATE; the joystick's DIJOYSTATE.
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIJoystick;

struct DIMOUSESTATE {
    LONG lX; // motion since the last read
    LONG lY;
    LONG lZ; // the wheel: 120 a notch, positive away from the user
    // The high bit, 0x80, marks a button as down; test that bit instead of comparing with 1.
    BYTE rgbButtons[4];
};
// Three 4-byte LONGs and 4 button bytes make 16. If LONG were a plain long on 64-bit Linux, 8
// bytes wide, the build would stop here.
static_assert(sizeof(DIMOUSESTATE) == 16);

// Filled for a controller whose format is c_dfDIJoystick. Axes are absolute and lie in the range
// set through DIPROP_RANGE, so their meaning depends on that earlier call.
struct DIJOYSTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    // Hats give the direction in hundredths of a degree clockwise from up: 9000 is right, 18000 is
    // down. Zero therefore means up, and a zeroed structure does not describe hats at rest.
    DWORD rgdwPOV[4]; // 0xFFFFFFFF: centred
    BYTE rgbButtons[32];
};
// Eight LONGs (32), four DWORDs (16) and 32 button bytes add up to 80. The offsets below depend on
// this layout too.
static_assert(sizeof(DIJOYSTATE) == 80);

// Byte offsets of the axes in DIJOYSTATE, as the property calls name them.
constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;

struct DIPROPHEADER {
    // Size of the enclosing structure, so for a DIPROPRANGE it is 24: 16 for this header and 8 for
    // the two limits. dwHeaderSize is the 16 alone.
    DWORD dwSize;
    DWORD dwHeaderSize;
    // Read according to dwHow. With DIPH_BYOFFSET it is a byte offset into the state, so DIJOFS_Y
    // selects lY.
    DWORD dwObj;
    DWORD dwHow;
};
constexpr DWORD DIPH_BYOFFSET = 1;

// diph has to stay the first member: SetProperty receives a pointer to the header, and the limits
// are reached from that address.
struct DIPROPRANGE {
    DIPROPHEADER diph;
    // Both ends are inclusive: with -1000 and 1000 an axis pushed fully one way reads -1000 and
    // fully the other way 1000.
    LONG lMin;
    LONG lMax;
};
// The range an axis reports in.
extern const GUID DIPROP_RANGE;

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    // What CreateDevice takes to open this device.
    GUID guidInstance;
    char tszInstanceName[260];
};

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, void* ref);

class IDirectInputDevice8A {
public:
    virtual ULONG AddRef() = 0;
    // Returns the references left; at zero the object destroys itself, and the pointer must not be
    // used again.
    virtual ULONG Release() = 0;
    // Once, before the first Acquire.
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // Pass the address of the diph member of the property's structure. property is a real GUID
    // object here, so a backend may compare it with DIPROP_RANGE by value.
    virtual HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) = 0;
    // A foreground device is acquired only while its window is the foreground window, and is
    // unacquired when the window loses it.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Brings polled hardware up to date before GetDeviceState; it delivers no data itself.
    virtual HRESULT Poll() = 0;
    // Fails while the device is not acquired.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;

protected:
    // Protected and not virtual, so deleting through the interface does not compile; Release is
    // how an object ends.
    ~IDirectInputDevice8A() = default;
};

class IDirectInput8A {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;
    // On success *device holds one reference owned by the caller. outer is COM's aggregation
    // pointer, normally null.
    virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void* outer) = 0;
    // Calls callback for one matching device after another until it returns DIENUM_STOP. callback
    // is a plain function pointer, so the caller's own data travels through ref.
    virtual HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* ref,
                                DWORD flags) = 0;

protected:
    ~IDirectInput8A() = default;
};

// In place of the COM creation of CLSID_DirectInput8: one reference to a new, uninitialised
// DirectInput object from the selected backend.
HRESULT DirectInput8CreateInstance(IDirectInput8A** object);

// The key codes (DIK_) the keyboard state is indexed by, with their names.
#define QZ_DIK_KEYS(KEY)                                                                           \
    KEY(ESCAPE, 0x01)                                                                              \
    KEY(1, 0x02)                                                                                   \
    KEY(2, 0x03)                                                                                   \
    KEY(3, 0x04)                                                                                   \
    KEY(4, 0x05)                                                                                   \
    KEY(5, 0x06)                                                                                   \
    KEY(6, 0x07)                                                                                   \
    KEY(7, 0x08)                                                                                   \
    KEY(8, 0x09)                                                                                   \
    KEY(9, 0x0A)                                                                                   \
    KEY(0, 0x0B)                                                                                   \
    KEY(MINUS, 0x0C)                                                                               \
    KEY(EQUALS, 0x0D)                                                                              \
    KEY(BACK, 0x0E)                                                                                \
    KEY(TAB, 0x0F)                                                                                 \
    KEY(Q, 0x10)                                                                                   \
    KEY(W, 0x11)                                                                                   \
    KEY(E, 0x12)                                                                                   \
    KEY(R, 0x13)                                                                                   \
    KEY(T, 0x14)                                                                                   \
    KEY(Y, 0x15)                                                                                   \
    KEY(U, 0x16)                                                                                   \
    KEY(I, 0x17)                                                                                   \
    KEY(O, 0x18)                                                                                   \
    KEY(P, 0x19)                                                                                   \
    KEY(LBRACKET, 0x1A)                                                                            \
    KEY(RBRACKET, 0x1B)                                                                            \
    KEY(RETURN, 0x1C)                                                                              \
    KEY(LCONTROL, 0x1D)                                                                            \
    KEY(A, 0x1E)                                                                                   \
    KEY(S, 0x1F)                                                                                   \
    KEY(D, 0x20)                                                                                   \
    KEY(F, 0x21)                                                                                   \
    KEY(G, 0x22)                                                                                   \
    KEY(H, 0x23)                                                                                   \
    KEY(J, 0x24)                                                                                   \
    KEY(K, 0x25)                                                                                   \
    KEY(L, 0x26)                                                                                   \
    KEY(SEMICOLON, 0x27)                                                                           \
    KEY(APOSTROPHE, 0x28)                                                                          \
    KEY(GRAVE, 0x29)                                                                               \
    KEY(LSHIFT, 0x2A)                                                                              \
    KEY(BACKSLASH, 0x2B)                                                                           \
    KEY(Z, 0x2C)                                                                                   \
    KEY(X, 0x2D)                                                                                   \
    KEY(C, 0x2E)                                                                                   \
    KEY(V, 0x2F)                                                                                   \
    KEY(B, 0x30)                                                                                   \
    KEY(N, 0x31)                                                                                   \
    KEY(M, 0x32)                                                                                   \
    KEY(COMMA, 0x33)                                                                               \
    KEY(PERIOD, 0x34)                                                                              \
    KEY(SLASH, 0x35)                                                                               \
    KEY(RSHIFT, 0x36)                                                                              \
    KEY(MULTIPLY, 0x37)                                                                            \
    KEY(LMENU, 0x38)                                                                               \
    KEY(SPACE, 0x39)                                                                               \
    KEY(CAPITAL, 0x3A)                                                                             \
    KEY(F1, 0x3B)                                                                                  \
    KEY(F2, 0x3C)                                                                                  \
    KEY(F3, 0x3D)                                                                                  \
    KEY(F4, 0x3E)                                                                                  \
    KEY(F5, 0x3F)                                                                                  \
    KEY(F6, 0x40)                                                                                  \
    KEY(F7, 0x41)                                                                                  \
    KEY(F8, 0x42)                                                                                  \
    KEY(F9, 0x43)                                                                                  \
    KEY(F10, 0x44)                                                                                 \
    KEY(NUMLOCK, 0x45)                                                                             \
    KEY(SCROLL, 0x46)                                                                              \
    KEY(NUMPAD7, 0x47)                                                                             \
    KEY(NUMPAD8, 0x48)                                                                             \
    KEY(NUMPAD9, 0x49)                                                                             \
    KEY(SUBTRACT, 0x4A)                                                                            \
    KEY(NUMPAD4, 0x4B)                                                                             \
    KEY(NUMPAD5, 0x4C)                                                                             \
    KEY(NUMPAD6, 0x4D)                                                                             \
    KEY(ADD, 0x4E)                                                                                 \
    KEY(NUMPAD1, 0x4F)                                                                             \
    KEY(NUMPAD2, 0x50)                                                                             \
    KEY(NUMPAD3, 0x51)                                                                             \
    KEY(NUMPAD0, 0x52)                                                                             \
    KEY(DECIMAL, 0x53)                                                                             \
    KEY(F11, 0x57)                                                                                 \
    KEY(F12, 0x58)                                                                                 \
    KEY(NUMPADENTER, 0x9C)                                                                         \
    KEY(RCONTROL, 0x9D)                                                                            \
    KEY(DIVIDE, 0xB5)                                                                              \
    KEY(SYSRQ, 0xB7)                                                                               \
    KEY(RMENU, 0xB8)                                                                               \
    KEY(PAUSE, 0xC5)                                                                               \
    KEY(HOME, 0xC7)                                                                                \
    KEY(UP, 0xC8)                                                                                  \
    KEY(PRIOR, 0xC9)                                                                               \
    KEY(LEFT, 0xCB)                                                                                \
    KEY(RIGHT, 0xCD)                                                                               \
    KEY(END, 0xCF)                                                                                 \
    KEY(DOWN, 0xD0)                                                                                \
    KEY(NEXT, 0xD1)                                                                                \
    KEY(INSERT, 0xD2)                                                                              \
    KEY(DELETE, 0xD3)                                                                              \
    KEY(LWIN, 0xDB)                                                                                \
    KEY(RWIN, 0xDC)                                                                                \
    KEY(APPS, 0xDD)

// Pasting onto DIK_ turns the entry 1 into DIK_1, a valid identifier, where the bare digit would
// not be one. Adding a line to the table gives both the constant and the name in KeyCodeOfName.
// Codes must fit a BYTE; the extended keys have 0x80 added, so RCONTROL is 0x1D + 0x80 = 0x9D next
// to LCONTROL's 0x1D.
#define QZ_DIK_CONSTANT(name, code) constexpr BYTE DIK_##name = code;
QZ_DIK_KEYS(QZ_DIK_CONSTANT)
#undef QZ_DIK_CONSTANT
