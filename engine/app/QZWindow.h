#pragma once
// The main window and its chain of message receivers.

#include "engine/app/WindowsMessageReceiver.h"
#include "engine/core/QZNonDeleteIndexVector.h"

#include <mutex>
#include <vector>

class CQZWindow : public CWindowsMessageReceiver {
public:
    CQZWindow() = default;
    CQZWindow(const CQZWindow&) = delete;
    CQZWindow& operator=(const CQZWindow&) = delete;
    // Leaves the window table; does not destroy the HWND.
    ~CQZWindow() override;

    // Never consumes a message.
    int OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void Detach();
    virtual LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void AddReceiver(CWindowsMessageReceiver* receiver);
    virtual void OnRestore();
    virtual void ApplyStyle();
    virtual void Destroy(HWND hwnd);
    // Code page 932 text.
    virtual void SetText(const char* text);

    // Registers the class, creates, lists and shows the window. False when no window exists
    // afterwards; nothing is listed then.
    bool Create(HINSTANCE instance, const char* title, int clientWidth, int clientHeight);

    HWND GetHWND() const { return m_hWnd; }
    bool IsActive() const { return m_active != 0; }
    int GetTableIndex() const { return m_index; }
    // In dispatch order; main thread only.
    const std::vector<CWindowsMessageReceiver*>& GetReceivers() const { return m_receivers; }

private:
    HWND m_hWnd = nullptr;
    unsigned char m_active = 0;
    std::vector<CWindowsMessageReceiver*> m_receivers;
    std::recursive_mutex m_mutex;
    DWORD m_style = 0;
    int m_index = -1;
};

// Finds the window object through the table index kept as the HWND's user data.
LRESULT QZWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Every listed window, by the index its HWND carries.
extern CQZNonDeleteIndexVector<CQZWindow> g_WindowTable;
