#pragma once
// Scripted pieces for driving the application shell in-process: an application whose Init,
// Frame and display device are scripted, receivers that record, and one ordered event log.

#include "engine/app/DirectXGraphicsPort.h"
#include "engine/app/QZDirectXApp.h"
#include "engine/app/WindowsMessageReceiver.h"

#include <functional>
#include <string>
#include <vector>

namespace qztest {

// No test runs this many frames; a run still going then would go on for ever (a close that
// never comes), so it fails and ends instead.
constexpr int kFrameCap = 600;
// Call at the start of each frame with the frames counted so far, this one included. Past the
// cap: true, and the first time a failure and the loop's end.
bool FrameCapReached(CQZApp& app, int frames);

// Everything the shell fixtures record, in the order it happened.
std::vector<std::string>& Events();
// The recorded events, keeping only those in `keep`.
std::vector<std::string> FilteredEvents(const std::vector<std::string>& keep);
std::string MessageName(UINT message);

class RecordingReceiver : public CWindowsMessageReceiver {
public:
    explicit RecordingReceiver(std::string name, UINT consumes = 0)
        : m_name(std::move(name)), m_consumes(consumes) {}
    int OnMessage(HWND, UINT message, WPARAM, LPARAM) override;

    std::function<void(UINT)> onMessage;

private:
    std::string m_name;
    UINT m_consumes;
};

// Takes every message box for the scope instead of the real sink.
class ScopedMessageBoxRecorder {
public:
    struct Call {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };
    ScopedMessageBoxRecorder();
    ~ScopedMessageBoxRecorder();
    ScopedMessageBoxRecorder(const ScopedMessageBoxRecorder&) = delete;
    ScopedMessageBoxRecorder& operator=(const ScopedMessageBoxRecorder&) = delete;

    std::vector<Call> calls;

private:
    std::function<int(HWND, const char*, const char*, UINT)> m_previous;
};

class ScriptedGraphicsPort : public IDirectXGraphicsPort {
public:
    struct Call {
        int width;
        int height;
        BOOL windowed;
        DWORD time;
    };

    HRESULT ChangeDisplayMode(int width, int height, BOOL windowed) override;
    BOOL IsWindowed() override { return windowed; }

    // Results handed out in order; once used up, `otherwise` answers.
    std::vector<HRESULT> results;
    HRESULT otherwise = S_OK;
    BOOL windowed = TRUE;
    std::vector<Call> calls;
    // Runs after each call is recorded.
    std::function<void()> onCall;
};

// What a test leaves of the app is undone with it: a window still open, the timer period of
// an Init that no Exit matched, and the messages its window posted (the quit of a window
// destroyed outside Run) that no loop took.
class TestApp : public CQZDirectXApp {
public:
    TestApp();
    ~TestApp() override;

    // Scripted start-up; without one, Init makes and attaches an 800x600 window named
    // "QZ Test" and runs the shell's own Init.
    std::function<int(TestApp&)> initScript;
    std::function<int()> initDirectXScript;
    // Runs in every frame, after counting it.
    std::function<void(TestApp&)> onFrame;
    int canClose = 1;
    int frames = 0;
    int exits = 0;
    int fallbacks = 0;

    int Init() override;
    void Frame() override;
    void Exit() override;
    int CanClose() override { return canClose; }
    int InitDirectX() override { return initDirectXScript ? initDirectXScript() : 1; }

    // The default Init: window made, attached and created, then the shell's Init. False when
    // the window could not be created, in which case the close has been requested.
    bool MakeWindowAndInit();
    HWND Hwnd() const;

protected:
    void OnDisplayModeFallback() override;

private:
    int m_periods = 0;
};

} // namespace qztest
