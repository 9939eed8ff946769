/*
 * Feeds the message queue with made-up SDL events, posted messages and quit requests, then checks
 * what PeekMessageA, DispatchMessageA and the waits make of them. Events name their window by SDL
 * id and come out as messages that carry the HWND. The queue outlives a single test, so the
 * fixture empties it once its window exists and again after the window is gone. A test can then
 * expect its own messages first and an empty queue behind them.
 */
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Returns wParam + 1, so the result of DispatchMessageA proves that the procedure ran and got the
// right message.
LRESULT CountingProc(HWND, UINT, WPARAM wParam, LPARAM) {
    return static_cast<LRESULT>(wParam) + 1;
}

class Messages : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &CountingProc;
        wc.lpszClassName = "messages-test";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        m_hwnd = CreateWindowExA(0, "messages-test", "m", 0, 0, 0, 320, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(m_hwnd, nullptr);
        m_sdlId = SDL_GetWindowID(qzplatform::SdlWindowOf(m_hwnd));
        // Creating a window may queue events of its own, which would come out ahead of those a
        // test pushes.
        Drain();
    }
    void TearDown() override {
        // Some tests destroy the window themselves.
        if (IsWindow(m_hwnd)) {
            DestroyWindow(m_hwnd);
        }
        Drain();
    }
    // Takes messages without dispatching them, so the window procedure does not run.
    static void Drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void PushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_sdlId;
        e.window.event = event;
        // SDL_PushEvent returns 1 only when the event was queued. A failed ASSERT leaves this
        // helper, not the test that called it.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void PushKey(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = m_sdlId;
        // Only the key code is filled in, not the scan code, so the translation has to work from
        // the key code.
        e.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    HWND m_hwnd = nullptr;
    Uint32 m_sdlId = 0;
};

struct Expect {
    UINT message;
    WPARAM wParam;
};

TEST_F(Messages, WindowEventsTranslate) {
    const std::pair<Uint8, Expect> table[] = {
        {SDL_WINDOWEVENT_CLOSE, {WM_CLOSE, 0}},
        {SDL_WINDOWEVENT_FOCUS_GAINED, {WM_ACTIVATEAPP, 1}},
        {SDL_WINDOWEVENT_FOCUS_LOST, {WM_ACTIVATEAPP, 0}},
        {SDL_WINDOWEVENT_RESTORED, {WM_SIZE, SIZE_RESTORED}},
        {SDL_WINDOWEVENT_MINIMIZED, {WM_SIZE, SIZE_MINIMIZED}},
    };
    for (const auto& [event, expect] : table) {
        PushWindowEvent(event);
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << int(event);
        EXPECT_EQ(msg.hwnd, m_hwnd);
        EXPECT_EQ(msg.message, expect.message) << int(event);
        EXPECT_EQ(msg.wParam, expect.wParam) << int(event);
    }
    // Events with no counterpart are dropped, and polling goes on past them.
    PushWindowEvent(SDL_WINDOWEVENT_MOVED);
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// Letters change value on the way: SDLK_a is 61, the code of 'a', while the message carries 41,
// that of 'A'.
TEST_F(Messages, KeysTranslateThroughTheTable) {
    const std::pair<SDL_Keycode, int> table[] = {
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_SPACE, VK_SPACE},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_UP, VK_UP},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_DOWN, VK_DOWN},
    };
    for (const auto& [key, vk] : table) {
        PushKey(key);
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << key;
        EXPECT_EQ(msg.message, WM_KEYDOWN);
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(vk));
        EXPECT_EQ(msg.hwnd, m_hwnd);
    }
    // A key without a counterpart yields no message at all, rather than one with an unknown code.
    PushKey(SDLK_F5);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// SDL_QUIT names no window, so the close message goes to the main window. Once that is destroyed,
// the same event yields nothing.
TEST_F(Messages, QuitEventClosesTheMainWindow) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    EXPECT_EQ(msg.hwnd, m_hwnd);

    DestroyWindow(m_hwnd);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, EventsForAGoneWindowAreDropped) {
    Uint32 sdlId = m_sdlId;
    HWND hwnd = m_hwnd;
    DestroyWindow(m_hwnd);
    // Clears whatever the destruction queued, so the final check judges only the event and the
    // post that follow.
    Drain();
    m_sdlId = sdlId;
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PostMessageA(hwnd, WM_USER, 0, 0);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// Posts, SDL events and the quit request come out in the order they went in. On Windows WM_QUIT is
// held back until the other posted messages are taken; here it keeps its place, and WM_USER + 2
// follows it.
TEST_F(Messages, PostedAndSdlEventsComeOutInOrder) {
    PostMessageA(m_hwnd, WM_USER + 1, 11, -12);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PostQuitMessage(3);
    PostMessageA(m_hwnd, WM_USER + 2, 0, 0);

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, -12);
    // The procedure got wParam 11 and returned 11 + 1.
    EXPECT_EQ(DispatchMessageA(&msg), 12);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(DispatchMessageA(&msg), 0); // no window: dropped
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The post comes after 50 ms, and the check for at least 40 leaves room for timer error. A wait
// that returned at once would fail it.
TEST_F(Messages, WaitWakesOnAPostFromAnotherThread) {
    auto start = std::chrono::steady_clock::now();
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageA(m_hwnd, WM_USER, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    // Joined before the test can end, because the thread uses the fixture's window.
    poster.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    // The wait does not take the message.
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
}

// False means the time ran out, true that a message is there. The 25 ms bound allows for a coarse
// timer. The last wait leaves its message in the queue for TearDown to drain.
TEST_F(Messages, TimedWaitEndsWithoutMessages) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(qzplatform::WaitMessageTimeout(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    PostMessageA(m_hwnd, WM_USER, 0, 0);
    EXPECT_TRUE(qzplatform::WaitMessageTimeout(1000));
}

// The hook runs for messages taken from the queue, WM_QUIT included, in the order they come out.
TEST_F(Messages, PeekHookSeesEveryMessageTaken) {
    std::vector<UINT> seen;
    auto previous = qzplatform::SetPeekHook([&](const MSG& m) { seen.push_back(m.message); });
    PostMessageA(m_hwnd, WM_USER, 0, 0);
    PostQuitMessage(0);
    Drain();
    // Put back before seen goes out of scope: the hook refers to it, and TearDown drains the queue
    // again.
    qzplatform::SetPeekHook(previous);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_QUIT}));
}

} // namespace
