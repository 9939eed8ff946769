/*
 * Drives the application shell for tests and records what it does. The receivers, the display port
 * and TestApp append to the one list behind Events(), so a test can compare the order of things
 * that happened in different objects. Nothing here clears that list, so a test that needs an empty
 * log must clear it first. TestApp runs the test's scripts from Init and Frame, and counts the
 * timer periods its start-up began so that Exit or the destructor can settle them.
 */
#include "tests/support/ShellFixtures.h"

#include "engine/app/QZWindow.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qztest {

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

std::vector<std::string> FilteredEvents(const std::vector<std::string>& keep) {
    std::vector<std::string> out;
    for (const std::string& e : Events()) {
        if (std::find(keep.begin(), keep.end(), e) != keep.end()) {
            out.push_back(e);
        }
    }
    return out;
}

std::string MessageName(UINT message) {
    switch (message) {
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_SIZE:
        return "WM_SIZE";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_QUIT:
        return "WM_QUIT";
    case WM_ACTIVATEAPP:
        return "WM_ACTIVATEAPP";
    case WM_NCDESTROY:
        return "WM_NCDESTROY";
    case WM_KEYDOWN:
        return "WM_KEYDOWN";
    default:
        if (message == WM_USER) {
            return "WM_USER";
        }
        // WM_USER + 5 gives "WM_USER+5"; a lower message without a case above gives its decimal
        // number, so WM_PAINT (0x000F) gives "15".
        return message > WM_USER ? "WM_USER+" + std::to_string(message - WM_USER)
                                 : std::to_string(message);
    }
}

int RecordingReceiver::OnMessage(HWND, UINT message, WPARAM, LPARAM) {
    Events().push_back(m_name + ":" + MessageName(message));
    if (onMessage) {
        onMessage(message);
    }
    // With the default m_consumes of 0, only message 0 (WM_NULL) is answered as consumed.
    return message == m_consumes ? 1 : 0;
}

// The sink holds this object's address, so the recorder must not move; calls is declared before
// m_previous and so exists before the sink is installed.
ScopedMessageBoxRecorder::ScopedMessageBoxRecorder()
    : m_previous(qzplatform::SetMessageBoxSink(
          [this](HWND owner, const char* text, const char* caption, UINT type) {
              calls.push_back({owner, text, caption, type});
              return IDOK;
          })) {}

ScopedMessageBoxRecorder::~ScopedMessageBoxRecorder() {
    qzplatform::SetMessageBoxSink(std::move(m_previous));
}

HRESULT ScriptedGraphicsPort::ChangeDisplayMode(int width, int height, BOOL win) {
    calls.push_back({width, height, win, timeGetTime()});
    Events().push_back("ChangeDisplayMode");
    if (onCall) {
        onCall();
    }
    // This call is already in the list: with two results, calls one and two take results[0] and
    // results[1], and the third takes otherwise. onCall has run by now, so it can still change the
    // answer.
    if (calls.size() <= results.size()) {
        return results[calls.size() - 1];
    }
    return otherwise;
}

bool FrameCapReached(CQZApp& app, int frames) {
    if (frames <= kFrameCap) {
        return false;
    }
    // Frame 601 alone reports; frames that still run before the loop ends just return true, so a
    // runaway test fails once.
    if (frames == kFrameCap + 1) {
        ADD_FAILURE() << "still running after " << kFrameCap << " frames; ended";
        // Not through the close, which the app may refuse.
        app.SetRunning(0);
        PostQuitMessage(0);
    }
    return true;
}

TestApp::TestApp() {
    SetStartupInfo(nullptr, "QZ Test", "Trial_Zelvo000");
}

TestApp::~TestApp() {
    // A window the test left open goes without its messages: its end is not under test here.
    if (HWND hwnd = Hwnd()) {
        m_pWindow->Detach();
        DestroyWindow(hwnd);
    }
    for (; m_periods > 0; --m_periods) {
        timeEndPeriod(1);
    }
    MSG msg{};
    // The null window filter takes thread messages too, which is how a leftover WM_QUIT is
    // removed. It runs after DestroyWindow to catch what that posted.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

bool TestApp::MakeWindowAndInit() {
    auto* window = new CQZWindow();
    AttachWindow(window);
    if (!window->Create(m_hInstance, m_title.c_str(), 800, 600)) {
        Events().push_back("CreateFailed");
        RequestClose();
        return false;
    }
    CQZDirectXApp::Init();
    ++m_periods;
    return true;
}

int TestApp::Init() {
    Events().push_back("Init");
    if (initScript) {
        return initScript(*this);
    }
    return MakeWindowAndInit() ? 1 : 0;
}

void TestApp::Frame() {
    ++frames;
    if (FrameCapReached(*this, frames)) {
        return;
    }
    if (onFrame) {
        onFrame(*this);
    }
}

void TestApp::Exit() {
    ++exits;
    Events().push_back("Exit");
    // An Exit without a counted Init must not take the count below zero.
    if (m_periods > 0) {
        --m_periods;
    }
    CQZDirectXApp::Exit();
}

HWND TestApp::Hwnd() const {
    return m_pWindow ? m_pWindow->GetHWND() : nullptr;
}

void TestApp::OnDisplayModeFallback() {
    ++fallbacks;
    Events().push_back("Fallback");
}

} // namespace qztest
