/*
 * Carries posted messages and SDL events to the program through one PeekMessageA loop.
 * PostMessageA puts a message in g_early while PostedEventType() is 0, and in SDL's queue after
 * that. PeekMessageA empties g_early first, then takes SDL events one by one, gives each to the
 * input layer and returns the first that Translate can turn into a message. DispatchMessageA then
 * calls the window's procedure. The two waits report that something is pending but take nothing
 * out.
 */
#include "platform/win32/Messages.h"

#include "platform/dinput/Backend.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowTable.h"

#include <deque>
#include <mutex>

namespace {

// Messages posted before SDL's event queue exists (a close request when no window could be
// made) wait here; they are older than anything in SDL's queue, so they are taken first.
std::mutex g_earlyMutex;
std::deque<MSG> g_early;

qzplatform::PeekHook& Hook() {
    static qzplatform::PeekHook hook;
    return hook;
}

bool EventQueueUp() {
    return qzplatform::detail::PostedEventType() != 0;
}

// Letters and digits use their upper-case ASCII codes as virtual keys, so SDLK_c gives 'A' + 2 =
// 67. A result of 0 means the key makes no message, though the input layer still sees its event.
int VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + (key - SDLK_0);
    }
    switch (key) {
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    default:
        return 0;
    }
}

// A mouse event SDL gives no window (its own warp, with no window under its focus) places the
// point in the window the cursor was in.
void PlaceCursor(Uint32 windowId, int x, int y) {
    HWND hwnd = qzplatform::HwndOfSdlWindowId(windowId);
    if (hwnd == nullptr) {
        hwnd = qzplatform::GetCursorWindowPoint().window;
    }
    qzplatform::SetCursorWindowPoint(hwnd, x, y);
}

// Input is read by polling, not through messages: the focus decides which window is in front,
// mouse events place the cursor, and the input layer keeps its key and button state.
void HandToInput(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            qzplatform::detail::NoteFocus(qzplatform::HwndOfSdlWindowId(e.window.windowID),
                                          e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        break;
    case SDL_MOUSEMOTION:
        PlaceCursor(e.motion.windowID, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        PlaceCursor(e.button.windowID, e.button.x, e.button.y);
        break;
    default:
        break;
    }
    // Runs for every event taken from SDL, including those Translate drops, so the polled state
    // misses none of them.
    qzdinput::TakeSdlEvent(e);
}

// False means the event gives no message and PeekMessageA goes on to the next one; msg may then be
// partly filled and must not be used.
bool Translate(const SDL_Event& e, MSG& msg) {
    msg = MSG{};
    if (e.type == qzplatform::detail::PostedEventType()) {
        // Window 0 marks a message posted without a window, such as WM_QUIT, and passes unchecked.
        // Any other value must still be in the window table, so a message whose window has gone
        // since it was posted is dropped.
        if (e.user.windowID != 0) {
            msg.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(e.user.windowID));
            if (qzplatform::detail::FindWindow(msg.hwnd) == nullptr) {
                return false;
            }
        }
        // Undoes the packing in PostMessageA; the two must change together.
        msg.message = static_cast<UINT>(e.user.code);
        msg.wParam = reinterpret_cast<WPARAM>(e.user.data1);
        msg.lParam = reinterpret_cast<LPARAM>(e.user.data2);
        return true;
    }
    switch (e.type) {
    case SDL_QUIT:
        // SIGINT and SIGTERM: the same path as the close box.
        msg.hwnd = qzplatform::MainWindow();
        msg.message = WM_CLOSE;
        // Without a main window there is nobody to close, so the request is dropped.
        return msg.hwnd != nullptr;
    case SDL_WINDOWEVENT:
        msg.hwnd = qzplatform::HwndOfSdlWindowId(e.window.windowID);
        if (msg.hwnd == nullptr) {
            return false;
        }
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            msg.message = WM_CLOSE;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            msg.message = WM_ACTIVATEAPP;
            msg.wParam = 1;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            msg.message = WM_ACTIVATEAPP;
            msg.wParam = 0;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            msg.message = WM_SIZE;
            msg.wParam = SIZE_RESTORED;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            msg.message = WM_SIZE;
            msg.wParam = SIZE_MINIMIZED;
            return true;
        default:
            return false;
        }
    case SDL_KEYDOWN: {
        int vk = VirtualKeyOf(e.key.keysym.sym);
        if (vk == 0) {
            return false;
        }
        msg.hwnd = qzplatform::HwndOfSdlWindowId(e.key.windowID);
        // A key event whose window is unknown goes to the main window rather than being lost.
        if (msg.hwnd == nullptr) {
            msg.hwnd = qzplatform::MainWindow();
        }
        if (msg.hwnd == nullptr) {
            return false;
        }
        msg.message = WM_KEYDOWN;
        msg.wParam = static_cast<WPARAM>(vk);
        // The low bits hold a repeat count of 1, and bit 30 says the key was already down: a first
        // press gives 1, a held key 0x40000001.
        msg.lParam = e.key.repeat ? (1 | (1 << 30)) : 1;
        return true;
    }
    default:
        return false;
    }
}

// The time is when the message is taken, not when it was posted. The hook runs last, so it sees
// what the caller gets.
BOOL Hand(MSG* out, const MSG& msg) {
    *out = msg;
    out->time = timeGetTime();
    if (Hook()) {
        Hook()(*out);
    }
    return TRUE;
}

} // namespace

// The window, the filters and the remove flag are ignored: a message that is returned has also
// left the queue.
BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT) {
    {
        std::lock_guard<std::mutex> lock(g_earlyMutex);
        if (!g_early.empty()) {
            MSG early = g_early.front();
            g_early.pop_front();
            return Hand(msg, early);
        }
    }
    if (!EventQueueUp()) {
        return FALSE;
    }
    // Not SDL_PollEvent: it stops at the sentinel its pump leaves, which would hide an event
    // pushed since the last pump until the next call.
    SDL_PumpEvents();
    SDL_Event e;
    // Events without a message are used up here, so one call may take several, and FALSE means the
    // queue was found empty.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (e.type == SDL_POLLSENTINEL) {
            continue;
        }
        // Comes before Translate so that focus, cursor and key state are already up to date when
        // the program acts on the message.
        HandToInput(e);
        MSG translated;
        if (Translate(e, translated)) {
            return Hand(msg, translated);
        }
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

// A message without a window, such as WM_QUIT, reaches no procedure, so the program's loop has to
// look for it itself. The window is looked up again because it may have gone since the message was
// taken.
LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) {
        return 0;
    }
    qzplatform::detail::WindowRecord* record = qzplatform::detail::FindWindow(msg->hwnd);
    if (record == nullptr) {
        return 0;
    }
    return record->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Uint32 type = qzplatform::detail::PostedEventType();
    if (type == 0) {
        std::lock_guard<std::mutex> lock(g_earlyMutex);
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        g_early.push_back(msg);
        return TRUE;
    }
    SDL_Event e{};
    e.type = type;
    // The handle travels as its number, which has to fit in 32 bits; null becomes 0, which
    // Translate reads as no window.
    e.user.windowID = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(hwnd));
    e.user.code = static_cast<Sint32>(message);
    e.user.data1 = reinterpret_cast<void*>(wParam);
    e.user.data2 = reinterpret_cast<void*>(lParam);
    // SDL returns 0 when an event filter drops the event and a negative number on error; both
    // count as not posted.
    return SDL_PushEvent(&e) == 1 ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    // Queued like other posted messages, so those posted before it are handed out first. The exit
    // code travels in wParam.
    PostMessageA(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL WaitMessage() {
    {
        std::lock_guard<std::mutex> lock(g_earlyMutex);
        if (!g_early.empty()) {
            return TRUE;
        }
    }
    if (!EventQueueUp()) {
        return FALSE;
    }
    // A null event pointer leaves the event in the queue for PeekMessageA. That event may give no
    // message, so a PeekMessageA after a successful wait can still return FALSE.
    return SDL_WaitEvent(nullptr) == 1 ? TRUE : FALSE;
}

namespace qzplatform {

bool WaitMessageTimeout(DWORD milliseconds) {
    {
        std::lock_guard<std::mutex> lock(g_earlyMutex);
        if (!g_early.empty()) {
            return true;
        }
    }
    if (!EventQueueUp()) {
        return false;
    }
    // SDL takes an int and reads -1 as no time limit. Without the clamp 0xFFFFFFFF would become
    // -1; with it the wait ends after about 24.8 days.
    int timeout = milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(milliseconds);
    return SDL_WaitEventTimeout(nullptr, timeout) == 1;
}

PeekHook SetPeekHook(PeekHook hook) {
    PeekHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

} // namespace qzplatform
