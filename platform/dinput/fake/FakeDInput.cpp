/*
 * Replays a scripted run of keyboard, mouse and controllers through the DirectInput interfaces, so
 * that input code can run without hardware. Install clears the shared State and makes CreateFake
 * the factory; the script functions then add changes and failures keyed by poll number. A device
 * counts its own GetDeviceState calls as polls from 1; at each one it brings the shared poll count
 * along, takes the changes due and fills the caller's state. Calls on the objects are recorded in
 * order, except AddRef. The shared state has no lock, so script and devices belong on one thread.
 */
#include "platform/dinput/fake/FakeDInput.h"

#include "platform/dinput/Backend.h"
#include "platform/win32/Cursor.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace qzdinput::fake {

namespace {

struct Change {
    enum Kind { Key, Button, Motion, Wheel, Pointer } kind;
    int code = 0; // key or button
    bool down = false;
    LONG x = 0; // motion, wheel (x), pointer
    LONG y = 0;
};

struct Failure {
    Device device;
    int poll;
    HRESULT error;
};

// Shared by the script functions and the fake objects. poll is the highest number any device has
// reached, while each device keeps its own read count.
struct State {
    Script script;
    // Sorted by poll, and changes for the same poll stay in the order they were added: a key
    // scripted down then up at poll 3 ends up.
    std::multimap<int, Change> changes;
    std::vector<Failure> failures;
    std::function<void(int)> hook;
    int poll = 0;
    std::vector<Call> calls;
    int live = 0;
};

State& S() {
    static State state;
    return state;
}

std::optional<qzplatform::CursorPoint> g_cursorAtInstall;

// Returns the result it logs, so a method can record and return in one statement. poll stays 0 for
// anything but GetDeviceState.
HRESULT Record(std::string op, std::string device, HRESULT result, int poll = 0) {
    S().calls.push_back(Call{std::move(op), std::move(device), result, poll});
    return result;
}

// Controllers are named in their GUIDs by their number from 1.
constexpr std::uint16_t kControllerTag2 = 0x4641;
constexpr std::uint16_t kControllerTag3 = 0x4B45;

GUID ControllerGuid(int number) {
    return GUID{static_cast<std::uint32_t>(number), kControllerTag2, kControllerTag3, {}};
}

// Brings the fake to poll n, running the hook once for each poll reached.
void Reach(int poll) {
    // If the keyboard's third read moves the count from 2 to 3, the hook runs with 3; the mouse's
    // third read then finds 3 and runs nothing.
    while (S().poll < poll) {
        ++S().poll;
        if (S().hook) {
            // A copy: the hook may replace itself.
            std::function<void(int)> hook = S().hook;
            hook(S().poll);
        }
    }
}

class FakeDevice final : public IDirectInputDevice8A {
public:
    FakeDevice(Device kind, std::string name) : m_kind(kind), m_name(std::move(name)) {
        ++S().live;
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        // Recorded before the delete, because m_name goes with the object; left is a local for the
        // same reason.
        Record("Release", m_name, DI_OK);
        if (left == 0) {
            --S().live;
            delete this;
        }
        return left;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        // A scripted failure comes before the argument check and leaves m_size as it was, so
        // without an earlier format Acquire fails too.
        HRESULT scripted = m_kind == Device::Keyboard ? S().script.keyboardFormat
                           : m_kind == Device::Mouse  ? S().script.mouseFormat
                                                      : DI_OK;
        if (FAILED(scripted)) {
            return Record("SetDataFormat", m_name, scripted);
        }
        if (format == nullptr) {
            return Record("SetDataFormat", m_name, DIERR_INVALIDPARAM);
        }
        m_size = format->dwDataSize;
        return Record("SetDataFormat", m_name, DI_OK);
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD) override {
        m_window = window;
        return Record("SetCooperativeLevel", m_name, DI_OK);
    }

    HRESULT SetProperty(REFGUID, const DIPROPHEADER* header) override {
        return Record("SetProperty", m_name, header != nullptr ? DI_OK : DIERR_INVALIDPARAM);
    }

    HRESULT Acquire() override {
        if (m_size == 0) {
            return Record("Acquire", m_name, DIERR_INVALIDPARAM);
        }
        HRESULT hr = m_acquired ? DI_NOEFFECT : DI_OK;
        m_acquired = true;
        return Record("Acquire", m_name, hr);
    }

    HRESULT Unacquire() override {
        HRESULT hr = m_acquired ? DI_OK : DI_NOEFFECT;
        m_acquired = false;
        return Record("Unacquire", m_name, hr);
    }

    HRESULT Poll() override {
        return Record("Poll", m_name, m_acquired ? DI_OK : DIERR_NOTACQUIRED);
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        // The read counts even when it fails below, so poll numbers follow calls, not successes.
        // Reach runs before TakeChanges so that a change the hook adds for this poll is still
        // taken.
        const int poll = ++m_reads;
        Reach(poll);
        TakeChanges(poll);
        if (data == nullptr || m_size == 0 || size != m_size) {
            return Record("GetDeviceState", m_name, DIERR_INVALIDPARAM, poll);
        }
        // Checked before m_acquired, so the scripted error is reported even for an unacquired
        // device. It also drops the acquisition: with a failure at poll 2, poll 3 gives
        // DIERR_NOTACQUIRED unless Acquire came between.
        for (const Failure& failure : S().failures) {
            if (failure.device == m_kind && failure.poll == poll) {
                m_acquired = false;
                return Record("GetDeviceState", m_name, failure.error, poll);
            }
        }
        if (!m_acquired) {
            return Record("GetDeviceState", m_name, DIERR_NOTACQUIRED, poll);
        }
        Fill(size, data);
        return Record("GetDeviceState", m_name, DI_OK, poll);
    }

private:
    // Applies every change up to this poll that concerns the device; motion and the wheel count
    // only at their own poll.
    void TakeChanges(int poll) {
        // Cleared at every read, failed ones included: motion scripted for a poll whose read fails
        // is lost, while keys and buttons keep their new state.
        m_dx = m_dy = m_wheel = 0;
        auto end = S().changes.upper_bound(poll);
        // Walks the polls after m_taken up to and including this one. At the first read that is
        // poll 1, so a change scripted at 0 is not applied; nor is one added for a poll the device
        // has already passed.
        for (auto it = S().changes.upper_bound(m_taken); it != end; ++it) {
            const Change& change = it->second;
            const bool now = it->first == poll;
            switch (change.kind) {
            case Change::Key:
                if (m_kind == Device::Keyboard) {
                    m_keys[change.code] = change.down ? 0x80 : 0x00;
                }
                break;
            case Change::Button:
                if (m_kind == Device::Mouse) {
                    m_buttons[change.code] = change.down ? 0x80 : 0x00;
                }
                break;
            case Change::Motion:
                if (m_kind == Device::Mouse && now) {
                    m_dx += change.x;
                    m_dy += change.y;
                }
                break;
            case Change::Wheel:
                if (m_kind == Device::Mouse && now) {
                    m_wheel += change.x;
                }
                break;
            case Change::Pointer:
                if (m_kind == Device::Mouse) {
                    // Moves the cursor itself, since DIMOUSESTATE carries no position. It happens
                    // even when the read then fails.
                    qzplatform::SetCursorWindowPoint(m_window, change.x, change.y);
                }
                break;
            }
        }
        m_taken = poll;
    }

    // size already equals m_size here. Where that is not the size of the device kind's own state,
    // as for a keyboard given the mouse format, the caller gets plain zeros and the read still
    // succeeds.
    void Fill(DWORD size, void* data) const {
        std::memset(data, 0, size);
        if (m_kind == Device::Keyboard && size == m_keys.size()) {
            std::memcpy(data, m_keys.data(), m_keys.size());
        } else if (m_kind == Device::Mouse && size == sizeof(DIMOUSESTATE)) {
            auto* state = static_cast<DIMOUSESTATE*>(data);
            state->lX = m_dx;
            state->lY = m_dy;
            state->lZ = m_wheel;
            std::memcpy(state->rgbButtons, m_buttons.data(), m_buttons.size());
        } else if (m_kind == Device::Controller && size == sizeof(DIJOYSTATE)) {
            // Centred: the sticks at rest, nothing pressed, the hats centred.
            auto* state = static_cast<DIJOYSTATE*>(data);
            for (DWORD& pov : state->rgdwPOV) {
                pov = 0xFFFFFFFFu;
            }
        }
    }

    Device m_kind;
    std::string m_name;
    ULONG m_refs = 1;
    DWORD m_size = 0;
    HWND m_window = nullptr;
    bool m_acquired = false;
    int m_reads = 0;
    int m_taken = 0;
    std::array<BYTE, 256> m_keys{};
    std::array<BYTE, 4> m_buttons{};
    LONG m_dx = 0;
    LONG m_dy = 0;
    LONG m_wheel = 0;
};

class FakeDirectInput final : public IDirectInput8A {
public:
    FakeDirectInput() { ++S().live; }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        Record("Release", "", DI_OK);
        if (left == 0) {
            --S().live;
            delete this;
        }
        return left;
    }

    // A scripted failure wins; otherwise a version other than DIRECTINPUT_VERSION is refused. The
    // flag follows the latest call, so a failed repeat closes CreateDevice and EnumDevices again.
    HRESULT Initialize(HINSTANCE, DWORD version) override {
        HRESULT hr = S().script.initialize;
        if (SUCCEEDED(hr) && version != DIRECTINPUT_VERSION) {
            hr = DIERR_OLDDIRECTINPUTVERSION;
        }
        m_initialized = SUCCEEDED(hr);
        return Record("Initialize", "", hr);
    }

    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void*) override {
        if (device == nullptr) {
            return Record("CreateDevice", "", DIERR_INVALIDPARAM);
        }
        *device = nullptr;
        Device kind = Device::Controller;
        std::string name;
        HRESULT scripted = DI_OK;
        if (guid == GUID_SysKeyboard) {
            kind = Device::Keyboard;
            name = "keyboard";
            scripted = S().script.keyboardDevice;
        } else if (guid == GUID_SysMouse) {
            kind = Device::Mouse;
            name = "mouse";
            scripted = S().script.mouseDevice;
        } else {
            const int number = static_cast<int>(guid.Data1);
            // Rebuilding the GUID from its number and comparing the whole rejects a foreign GUID
            // whose Data1 happens to be small. With two controllers scripted, numbers 1 and 2 pass
            // and 3 is not registered.
            if (!(guid == ControllerGuid(number)) || number < 1 ||
                number > S().script.controllers) {
                return Record("CreateDevice", "", DIERR_DEVICENOTREG);
            }
            name = "controller" + std::to_string(number);
            if (number == S().script.failController) {
                scripted = DIERR_DEVICENOTREG;
            }
        }
        if (!m_initialized) {
            return Record("CreateDevice", name, DIERR_NOTINITIALIZED);
        }
        if (FAILED(scripted)) {
            return Record("CreateDevice", name, scripted);
        }
        *device = new FakeDevice(kind, name);
        return Record("CreateDevice", name, DI_OK);
    }

    HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* ref,
                        DWORD) override {
        if (callback == nullptr || !m_initialized) {
            return Record("EnumDevices", "",
                          callback == nullptr ? DIERR_INVALIDPARAM : DIERR_NOTINITIALIZED);
        }
        // Logged before the callbacks so that it precedes any CreateDevice they make.
        Record("EnumDevices", "", DI_OK);
        if (deviceType != DI8DEVCLASS_GAMECTRL) {
            return DI_OK;
        }
        for (int number = 1; number <= S().script.controllers; ++number) {
            DIDEVICEINSTANCEA instance{};
            instance.dwSize = sizeof instance;
            instance.guidInstance = ControllerGuid(number);
            std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName,
                          "Scripted controller %d", number);
            if (callback(&instance, ref) == DIENUM_STOP) {
                break;
            }
        }
        return DI_OK;
    }

private:
    ULONG m_refs = 1;
    bool m_initialized = false;
};

// Leaves *object alone on failure; DirectInput8CreateInstance has already set it to null.
HRESULT CreateFake(IDirectInput8A** object) {
    if (FAILED(S().script.create)) {
        return Record("Create", "", S().script.create);
    }
    *object = new FakeDirectInput();
    return Record("Create", "", DI_OK);
}

void Add(int poll, Change change) {
    S().changes.emplace(poll, change);
}

} // namespace

void Install() {
    const int live = S().live;
    S() = State{};
    // Objects of an earlier run may still be released while this one runs.
    S().live = live;
    // A repeated Install keeps the point already held, so Uninstall returns the cursor to where it
    // was before the first.
    if (!g_cursorAtInstall) {
        g_cursorAtInstall = qzplatform::GetCursorWindowPoint();
    }
    qzdinput::SetFactory(&CreateFake);
}

void Uninstall() {
    // An empty factory brings SDL back for new objects; fakes still alive go on using the cleared
    // state, so their count is carried over.
    qzdinput::SetFactory(nullptr);
    const int live = S().live;
    S() = State{};
    S().live = live;
    if (g_cursorAtInstall) {
        const qzplatform::CursorPoint& kept = *g_cursorAtInstall;
        qzplatform::SetCursorWindowPoint(kept.window, kept.x, kept.y);
        g_cursorAtInstall.reset();
    }
}

// Set it after Install, which resets it to defaults. The reference itself stays valid because
// State is assigned in place.
Script& GetScript() {
    return S().script;
}

void Key(int poll, BYTE key, bool down) {
    Add(poll, Change{Change::Key, key, down});
}

void Button(int poll, int button, bool down) {
    // Other numbers are dropped here, as m_buttons has four entries.
    if (button >= 0 && button < 4) {
        Add(poll, Change{Change::Button, button, down});
    }
}

void Motion(int poll, LONG dx, LONG dy) {
    Add(poll, Change{Change::Motion, 0, false, dx, dy});
}

void Wheel(int poll, LONG delta) {
    Add(poll, Change{Change::Wheel, 0, false, delta});
}

void Pointer(int poll, int x, int y) {
    Add(poll, Change{Change::Pointer, 0, false, x, y});
}

void FailRead(Device device, int poll, HRESULT error) {
    S().failures.push_back(Failure{device, poll, error});
}

void SetPollHook(std::function<void(int poll)> hook) {
    S().hook = std::move(hook);
}

int CurrentPoll() {
    return S().poll;
}

std::vector<Call> Calls() {
    return S().calls;
}

std::vector<Call> CallsOf(const std::string& op) {
    std::vector<Call> found;
    for (const Call& call : S().calls) {
        if (call.op == op) {
            found.push_back(call);
        }
    }
    return found;
}

void ClearCalls() {
    S().calls.clear();
}

int LiveObjects() {
    return S().live;
}

} // namespace qzdinput::fake
