/*
 * Windows messages reach their window object through a table index kept in the HWND's user data:
 * QZWindowProc looks it up in g_WindowTable, and Dispatch offers the message to the receivers in
 * the order they were added. The first nonzero answer ends the walk; otherwise DefWindowProcA
 * handles the message. Create lists the window and adds it as a receiver of its own messages, and
 * Detach undoes both.
 */
#include "engine/app/QZWindow.h"

#include "platform/win32/Window.h"

CQZNonDeleteIndexVector<CQZWindow> g_WindowTable;

CQZWindow::~CQZWindow() {
    Detach();
}

int CQZWindow::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SIZE:
        // Windows also sends SIZE_RESTORED for a plain resize, so OnRestore can run without a
        // minimize before it.
        if (wParam == SIZE_RESTORED) {
            OnRestore();
        }
        break;
    case WM_CLOSE:
        Destroy(hwnd);
        break;
    case WM_ACTIVATEAPP:
        m_active = wParam != 0 ? 1 : 0;
        break;
    // The last message an HWND receives, so the handle stays usable through the rest of the
    // destruction.
    case WM_NCDESTROY:
        m_hWnd = nullptr;
        break;
    default:
        break;
    }
    return 0;
}

void CQZWindow::Detach() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_receivers.clear();
    if (m_index >= 0 && static_cast<unsigned>(m_index) < g_WindowTable.GetSlotCount()) {
        // Empty the slot too, so a late message cannot reach a window that is gone.
        g_WindowTable.Release(m_index);
        m_index = -1;
    }
}

LRESULT CQZWindow::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Walked without the lock, as receivers are only added on this thread; by index, so one
    // added during the walk cannot invalidate it.
    for (std::size_t i = 0; i < m_receivers.size(); ++i) {
        if (m_receivers[i]->OnMessage(hwnd, message, wParam, lParam) != 0) {
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void CQZWindow::AddReceiver(CWindowsMessageReceiver* receiver) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_receivers.push_back(receiver);
}

void CQZWindow::OnRestore() {}

void CQZWindow::ApplyStyle() {
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(m_style));
}

void CQZWindow::Destroy(HWND hwnd) {
    DestroyWindow(hwnd);
}

void CQZWindow::SetText(const char* text) {
    SetWindowTextA(m_hWnd, text);
}

bool CQZWindow::Create(HINSTANCE instance, const char* title, int clientWidth, int clientHeight) {
    // No icon or cursor resources exist here; the class needs only its name and procedure.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &QZWindowProc;
    wc.hInstance = instance;
    // The title doubles as the class name, so a second Create with the same title and instance
    // fails at the registration.
    wc.lpszClassName = title;
    if (RegisterClassExA(&wc) == 0) {
        return false;
    }

    m_style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The client size plus a frame on both sides: with a 3-pixel frame, a 640-pixel client gives
    // 646, and on a 1920-pixel screen x becomes 637.
    int outerWidth = clientWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int outerHeight =
        clientHeight + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    int x = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;

    HWND hwnd = CreateWindowExA(0, title, title, m_style, x, y, outerWidth, outerHeight, nullptr,
                                nullptr, instance, nullptr);
    if (hwnd == nullptr) {
        return false;
    }
    m_hWnd = hwnd;
    m_index = g_WindowTable.Add(this);
    // Until this is stored the user data is 0, so messages sent during CreateWindowExA look up
    // slot 0; with an empty table they go to DefWindowProcA.
    SetWindowLongA(hwnd, GWL_USERDATA, m_index);

    // Joins the chain before the window is shown, so the size and activation messages that showing
    // sends reach OnMessage.
    AddReceiver(this);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    m_active = 1;
    return true;
}

LRESULT QZWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LONG index = GetWindowLongA(hwnd, GWL_USERDATA);
    if (index >= 0 && static_cast<unsigned>(index) < g_WindowTable.GetSlotCount()) {
        if (CQZWindow* window = g_WindowTable.Get(index)) {
            return window->Dispatch(hwnd, message, wParam, lParam);
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
