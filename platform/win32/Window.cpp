/*
 * Keeps a table from HWND to an SDL window and the procedure, style and user data that go with it;
 * an HWND is a counter value cast to a pointer, not an address. RegisterClassExA has to run before
 * CreateWindowExA, which copies the class's procedure into the new record. Video starts on demand
 * through EnsureVideo, for a window or a screen size query. The foreground window is tracked here,
 * and its changes all pass through SetForeground. Only the video request count and the posted
 * event type are atomic, so calls that touch the tables or the foreground need to stay on one
 * thread.
 */
#include "platform/win32/Window.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Mutex.h"
#include "platform/win32/WindowPlacement.h"
#include "platform/win32/WindowTable.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct WindowClass {
    WNDPROC proc = nullptr;
    ATOM atom = 0;
};

std::map<std::string, WindowClass>& Classes() {
    // Built at first use, so a call made during another file's static initialisation still finds a
    // constructed map.
    static std::map<std::string, WindowClass> classes;
    return classes;
}

// Keyed by the HWND's numeric value; values are never reused within a run.
std::map<std::uintptr_t, qzplatform::detail::WindowRecord>& Windows() {
    static std::map<std::uintptr_t, qzplatform::detail::WindowRecord> windows;
    return windows;
}

// Starts at 1 because id 0 would be the null HWND, which callers read as failure.
std::uintptr_t g_nextWindowId = 1;
ATOM g_nextAtom = 0xC000;
bool g_failNextCreation = false;
std::atomic<unsigned> g_videoRequests{0};
std::atomic<Uint32> g_postedEventType{0};
HWND g_foreground = nullptr;
unsigned g_foregroundChanges = 0;

std::uintptr_t IdOf(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

// Counts losses, not gains: null to A adds nothing, A to B adds one, and A to null to B also adds
// just one. Showing the window already in front changes nothing.
void SetForeground(HWND hwnd) {
    if (hwnd == g_foreground) {
        return;
    }
    if (g_foreground != nullptr) {
        ++g_foregroundChanges;
    }
    g_foreground = hwnd;
}

} // namespace

namespace qzplatform::detail {

// The pointer leads into a map node, so it survives other windows coming and going but dangles
// once this window's own record is erased.
WindowRecord* FindWindow(HWND hwnd) {
    auto it = Windows().find(IdOf(hwnd));
    return it == Windows().end() ? nullptr : &it->second;
}

Uint32 PostedEventType() {
    return g_postedEventType.load(std::memory_order_acquire);
}

// A loss counts only for the window still in front: if B has gained the focus before A's loss
// arrives, B stays the foreground window.
void NoteFocus(HWND hwnd, bool gained) {
    if (hwnd == nullptr) {
        return;
    }
    if (gained) {
        SetForeground(hwnd);
    } else if (hwnd == g_foreground) {
        SetForeground(nullptr);
    }
}

} // namespace qzplatform::detail

namespace qzplatform {

void KeepGlDriverLoaded() {
    static bool kept = false;
    if (kept) {
        return;
    }
    kept = true;
    // EGL loads the GL driver with the first GL window and unloads it with the last one. The
    // driver's one-time set-up keeps blocks in its own globals, which LeakSanitizer finds
    // unreachable once the module is gone; every library loaded now stays for the process's
    // life, which also spares the reload at the next window.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name and needs no pinning.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                // RTLD_NOLOAD brings in nothing new; it finds the module already present so that
                // RTLD_NODELETE can be added to it.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Zero tells dl_iterate_phdr to go on to the next module.
            return 0;
        },
        nullptr);
}

// A failed start is remembered, so later calls return false at once without trying SDL again or
// repeating the message.
bool EnsureVideo() {
    static bool failed = false;
    // Counted ahead of the early returns, so repeated and failed requests show up too.
    ++g_videoRequests;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    if (failed) {
        return false;
    }
    // Without this, SDL adds a quit event of its own when the last window is closed.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
        failed = true;
        return false;
    }
    // The type is registered once and kept. If SDL has none left it returns -1 and the stored
    // value stays 0, which readers take as not available.
    if (g_postedEventType.load() == 0) {
        Uint32 type = SDL_RegisterEvents(1);
        if (type != static_cast<Uint32>(-1)) {
            g_postedEventType.store(type, std::memory_order_release);
        }
    }
    return true;
}

SDL_Window* SdlWindowOf(HWND hwnd) {
    detail::WindowRecord* record = detail::FindWindow(hwnd);
    return record ? record->sdl : nullptr;
}

// Id 0 is refused at the start because it is what a record holds once its SDL window is gone.
HWND HwndOfSdlWindowId(unsigned int windowId) {
    if (windowId == 0) {
        return nullptr;
    }
    for (auto& [id, record] : Windows()) {
        if (record.sdl != nullptr && record.sdlId == windowId) {
            return reinterpret_cast<HWND>(id);
        }
    }
    return nullptr;
}

// The map is ordered by id and ids only grow, so this finds the oldest window: with 1, 2 and 3
// open and 1 being destroyed, the answer is 2.
HWND MainWindow() {
    for (auto& [id, record] : Windows()) {
        if (record.sdl != nullptr && !record.destroying) {
            return reinterpret_cast<HWND>(id);
        }
    }
    return nullptr;
}

// Works once: the next CreateWindowExA clears the switch before it looks at its arguments.
void FailNextWindowCreation() {
    g_failNextCreation = true;
}

unsigned VideoRequests() {
    return g_videoRequests.load();
}

unsigned ForegroundChanges() {
    return g_foregroundChanges;
}

} // namespace qzplatform

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) {
        return 0;
    }
    auto& classes = Classes();
    auto it = classes.find(wc->lpszClassName);
    if (it != classes.end()) {
        // One process may build several applications with the same class; another procedure
        // under a taken name is refused, as Windows does.
        return it->second.proc == wc->lpfnWndProc ? it->second.atom : 0;
    }
    // The name becomes a string key of the map's own, so the caller's text need not outlive the
    // call.
    WindowClass cls{wc->lpfnWndProc, g_nextAtom++};
    classes.emplace(wc->lpszClassName, cls);
    return cls.atom;
}

HWND CreateWindowExA(DWORD, const char* className, const char* windowName, DWORD style, int x,
                     int y, int width, int height, HWND, HMENU, HINSTANCE, void*) {
    if (g_failNextCreation) {
        g_failNextCreation = false;
        return nullptr;
    }
    if (className == nullptr) {
        return nullptr;
    }
    // The class is checked before video is asked for, so an unknown name neither starts SDL nor
    // raises the request count.
    auto cls = Classes().find(className);
    if (cls == Classes().end()) {
        return nullptr;
    }
    if (!qzplatform::EnsureVideo()) {
        return nullptr;
    }
    std::string title = qzplatform::Cp932ToUtf8(windowName ? windowName : "");
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL could not create a window: %s\n", SDL_GetError());
        return nullptr;
    }
    // Has to follow SDL_CreateWindow, since the GL driver is only among the loaded modules after
    // that.
    qzplatform::KeepGlDriverLoaded();
    qzplatform::detail::WindowRecord record;
    record.sdl = window;
    record.sdlId = SDL_GetWindowID(window);
    record.proc = cls->second.proc;
    record.style = static_cast<LONG>(style);
    std::uintptr_t id = g_nextWindowId++;
    Windows().emplace(id, record);
    return reinterpret_cast<HWND>(id);
}

BOOL DestroyWindow(HWND hwnd) {
    qzplatform::detail::WindowRecord* record = qzplatform::detail::FindWindow(hwnd);
    if (record == nullptr || record->destroying) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Set before the procedure runs, so a DestroyWindow call from inside its WM_DESTROY handling
    // is refused instead of recursing.
    record->destroying = true;
    if (hwnd == g_foreground) {
        SetForeground(nullptr);
    }
    qzplatform::detail::ForgetCursorOf(hwnd);
    // Copied out because WM_NCDESTROY is still sent if the record has gone by then.
    WNDPROC proc = record->proc;
    proc(hwnd, WM_DESTROY, 0, 0);
    // The procedure may not remove the record, but look it up again rather than trust it.
    record = qzplatform::detail::FindWindow(hwnd);
    if (record != nullptr && record->sdl != nullptr) {
        SDL_DestroyWindow(record->sdl);
        // From here SdlWindowOf gives null for this HWND, while the record itself stays.
        record->sdl = nullptr;
        record->sdlId = 0;
    }
    proc(hwnd, WM_NCDESTROY, 0, 0);
    // Erased last, so the procedure can still read its GWL_USERDATA during both messages.
    Windows().erase(IdOf(hwnd));
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    SDL_Window* window = qzplatform::SdlWindowOf(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // Read before the change, because the result reports the earlier visibility, not success.
    BOOL wasVisible = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) {
        SDL_HideWindow(window);
        if (hwnd == g_foreground) {
            SetForeground(nullptr);
        }
    } else {
        // Every command other than SW_HIDE takes this path, and the window comes to the front.
        SDL_ShowWindow(window);
        SetForeground(hwnd);
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
    return IsWindow(hwnd);
}

BOOL IsWindow(HWND hwnd) {
    return qzplatform::detail::FindWindow(hwnd) != nullptr ? TRUE : FALSE;
}

// Zero can also be a stored value; only the last error tells an unknown HWND apart.
LONG GetWindowLongA(HWND hwnd, int index) {
    qzplatform::detail::WindowRecord* record = qzplatform::detail::FindWindow(hwnd);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return record->style;
    case GWL_USERDATA:
        return record->userData;
    default:
        return 0;
    }
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    qzplatform::detail::WindowRecord* record = qzplatform::detail::FindWindow(hwnd);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    LONG previous = 0;
    switch (index) {
    case GWL_STYLE: {
        previous = record->style;
        record->style = value;
        char line[64];
        std::snprintf(line, sizeof line, "SetWindowLongA(GWL_STYLE,0x%08X)",
                      static_cast<unsigned>(value));
        qzplatform::RecordWindowCall(line);
        // A pop-up window has no border.
        if (record->sdl != nullptr) {
            // WS_POPUP is the top bit, so a LONG style that has it is negative; the test is made
            // on the unsigned value.
            bool popup = (static_cast<DWORD>(value) & WS_POPUP) != 0;
            SDL_SetWindowBordered(record->sdl, popup ? SDL_FALSE : SDL_TRUE);
        }
        break;
    }
    case GWL_USERDATA:
        previous = record->userData;
        record->userData = value;
        break;
    default:
        break;
    }
    return previous;
}

BOOL SetWindowTextA(HWND hwnd, const char* text) {
    SDL_Window* window = qzplatform::SdlWindowOf(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    SDL_SetWindowTitle(window, qzplatform::Cp932ToUtf8(text ? text : "").c_str());
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        // A size query can be the first thing to start video; if it cannot start, the size reads
        // as 0.
        if (!qzplatform::EnsureVideo()) {
            return 0;
        }
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            return 0;
        }
        return index == SM_CXSCREEN ? mode.w : mode.h;
    }
    default:
        // No frame or caption is drawn around the client area.
        return 0;
    }
}

// WM_CLOSE passed here destroys nothing, unlike on Windows, so a procedure must call DestroyWindow
// itself.
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

HWND GetForegroundWindow() {
    return g_foreground;
}
