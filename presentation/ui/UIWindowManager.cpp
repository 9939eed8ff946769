/*
 * Owns a map of windows by id and a stack of child dialogs, both running on one script engine.
 * CreateWindow() is the common path for opening, stacking and loading: it builds a module, wires
 * up the window, runs Initialize() and leaves Update() ready for the window's Input() to resume.
 * Input() chooses who receives the pointer and removes windows that asked to close once their
 * scripts have returned. Reset() has to run before a window can be created, and the engine
 * outlives the windows held here, since they release contexts and modules that belong to it.
 */
#include "presentation/ui/UIWindowManager.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "presentation/script/ScriptHost.h"
#include "presentation/script/ScriptLoader.h"
#include "presentation/ui/UIAPI.h"

#include <cfloat>
#include <string>

namespace {

constexpr char kInitialize[] = "void Initialize()";
constexpr char kUpdate[] = "void Update()";
constexpr char kCleanUp[] = "void CleanUp()";

void WriteLog(const std::string& line) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("%s", line.c_str());
    }
}

asIScriptFunction* Entry(asIScriptModule* module, const char* declaration) {
    return module->GetFunctionByDecl(declaration);
}

} // namespace

CUIWindowManager::CUIWindowManager() {
    Register("WindowManager", 0);
}

CUIWindowManager::~CUIWindowManager() {
    DestroyAll();
}

void CUIWindowManager::Save(SaveDataLoader3::save_ostream& out) {
    // Writes the same layout that ReadUIWindowManagerRecord() expects: the count, then the windows
    // in the map's ascending id order.
    QZLib::WriteLE(out, static_cast<std::uint32_t>(m_windows.size()));
    for (const auto& [id, window] : m_windows) {
        window->Save(out);
    }
}

void CUIWindowManager::Load(SaveDataLoader3::save_istream& in, std::int32_t /*version*/) {
    const std::vector<UIWindowRecord> records = ReadUIWindowManagerRecord(in);
    Reset();
    for (const UIWindowRecord& record : records) {
        std::unique_ptr<CUIWindow> window = CreateWindow(record.id, record.script, record.x,
                                                         record.y, record.z, record.layer);
        if (window) {
            // Applied after CreateWindow() so that the stored value wins over whatever
            // Initialize() chose.
            window->SetVisible(record.visible != 0);
            // If a record repeats an id, the later window replaces the earlier one.
            m_windows[record.id] = std::move(window);
        }
    }
}

void CUIWindowManager::DestroyAll() {
    std::vector<std::unique_ptr<CUIWindow>> children;
    // Both containers are emptied by swapping before the windows die, so code reached from a
    // destructor finds no half-destroyed window in them.
    children.swap(m_children);
    for (std::unique_ptr<CUIWindow>& child : children) {
        child.reset();
    }
    std::map<std::int32_t, std::unique_ptr<CUIWindow>> windows;
    windows.swap(m_windows);
    for (auto& [id, window] : windows) {
        window.reset();
    }
    if (m_pEngine != nullptr) {
        m_pEngine->ShutDownAndRelease();
        // Cleared so that a repeated call, such as the destructor's after an explicit
        // DestroyAll(), does not release the engine twice.
        m_pEngine = nullptr;
    }
}

void CUIWindowManager::Reset() {
    DestroyAll();
    m_pEngine = CreateScriptEngine();
    // Without an engine the manager stays usable, but CreateWindow() returns null. A failed
    // registration is only logged and the engine is kept.
    if (m_pEngine == nullptr) {
        WriteLog("The UI script engine could not be created\n");
    } else if (const int result = RegisterUIAPI(m_pEngine); result < 0) {
        WriteLog("The UI script API could not be registered (" + std::to_string(result) + ")\n");
    }
    m_enabled = 1;
    m_closeAllRequest = 0;
}

bool CUIWindowManager::OpenDialog(std::int32_t id, std::string_view script, float x, float y,
                                  float z, std::int32_t layer) {
    if (FindWindow(id) != nullptr) {
        // The old window goes before the new script is built, so a failed build leaves no window
        // under this id.
        CloseDialog(id);
    }
    std::unique_ptr<CUIWindow> window = CreateWindow(id, script, x, y, z, layer);
    if (!window) {
        return false;
    }
    // Stored only after Initialize() has run: until then FindWindow() does not see the new window,
    // and one that Initialize() opened under the same id is replaced here.
    m_windows[id] = std::move(window);
    return true;
}

bool CUIWindowManager::OpenChildDialog(std::int32_t id, std::string_view script, float x,
                                       float y, float z, std::int32_t layer) {
    std::unique_ptr<CUIWindow> window = CreateWindow(id, script, x, y, z, layer);
    if (!window) {
        return false;
    }
    // Pushed after its own Initialize(), so if dialog A opens B from there, the stack becomes B, A
    // and A is on top.
    m_children.push_back(std::move(window));
    return true;
}

std::unique_ptr<CUIWindow> CUIWindowManager::CreateWindow(std::int32_t id,
                                                          std::string_view script, float x,
                                                          float y, float z, std::int32_t layer) {
    if (m_pEngine == nullptr) {
        return nullptr;
    }
    const std::string name(script);
    // The depth counts Initialize() calls still in progress: with 16 of them running, a
    // seventeenth window is turned away before its module is built.
    if (m_openingDepth >= kMaxOpeningDepth) {
        WriteLog("The UI window [" + name + "] is not opened: " +
                 std::to_string(kMaxOpeningDepth) + " windows are opening inside one another\n");
        return nullptr;
    }
    asIScriptModule* module = BuildScriptModule(m_pEngine, name.c_str());
    if (module == nullptr) {
        return nullptr;
    }
    auto window = std::make_unique<CUIWindow>(this);
    window->SetId(id);
    window->SetScriptName(name);
    asIScriptContext* context = m_pEngine->CreateContext();
    window->SetModule(module);
    // The layer and context are set before Initialize() runs, because controls created there copy
    // the render table and natives find the window through the context's user data.
    window->SetLayer(layer);
    window->SetContext(context);
    window->SetPosition(x, y, z);
    if (PrepareScriptContext(context, Entry(module, kInitialize)) >= 0) {
        // A scope guard, so the count drops again however the block is left.
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } opening(m_openingDepth);
        ResumeScriptContext(context);
    }
    // Refused while Initialize() is suspended: that window resumes Initialize() instead.
    PrepareScriptContext(context, Entry(module, kUpdate));
    window->SetCleanUpId(GetScriptFunctionId(module, kCleanUp));
    return window;
}

void CUIWindowManager::CloseDialog(std::int32_t id) {
    m_windows.erase(id);
}

asIScriptContext* CUIWindowManager::CreateContext() {
    return m_pEngine != nullptr ? m_pEngine->CreateContext() : nullptr;
}

// With a child dialog open, click is passed on by value and the caller's variable stays as it was;
// in the other branch it is zeroed once a window consumes it.
bool CUIWindowManager::Input(float x, float y, std::int32_t& click) {
    if (!m_children.empty()) {
        // Drops older requests, so only one raised during this pass closes the stack.
        m_closeAllRequest = 0;
        CUIWindow* top = m_children.back().get();
        const bool consumed = top->Input(x, y, click);
        // The child that had the input, even if its scripts stacked another on it.
        if (top->IsCloseRequested()) {
            RemoveChild(top);
        }
        for (auto& [id, window] : m_windows) {
            // FLT_MAX as x puts the pointer far outside, and click 0 means no press, yet each
            // Input() still resumes the window's script. Close requests made here stay set until a
            // pass without child dialogs.
            window->Input(FLT_MAX, FLT_MIN, 0);
        }
        // Comes after the set has run, because its scripts can raise the request too, and no
        // window's Input() is active by then.
        if (m_closeAllRequest != 0) {
            CloseAllChildDialogs();
        }
        return consumed;
    }
    if (m_enabled == 0) {
        return false;
    }
    bool consumed = false;
    for (auto& [id, window] : m_windows) {
        if (window->Input(x, y, click)) {
            consumed = true;
            // Windows are asked in ascending id order, so the lowest id that consumes the click
            // keeps it; the others still receive the pointer position.
            click = 0;
        }
    }
    // Closing is a separate pass so that no window is destroyed while the loop above is still
    // using it; erase() returns the next valid iterator.
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        it = it->second->IsCloseRequested() ? m_windows.erase(it) : std::next(it);
    }
    return consumed;
}

void CUIWindowManager::Render() {
    // Child dialogs are drawn regardless of m_enabled, which holds back only the set.
    for (const std::unique_ptr<CUIWindow>& child : m_children) {
        child->Render();
    }
    if (m_enabled == 0) {
        return;
    }
    for (auto& [id, window] : m_windows) {
        window->Render();
    }
}

CUIWindow* CUIWindowManager::FindWindow(std::int32_t id) {
    auto it = m_windows.find(id);
    return it != m_windows.end() ? it->second.get() : nullptr;
}

void CUIWindowManager::CloseAllChildDialogs() {
    // A CleanUp() may open or close dialogs: the ones closing now are taken aside first.
    std::vector<std::unique_ptr<CUIWindow>> closing;
    closing.swap(m_children);
    for (std::unique_ptr<CUIWindow>& child : closing) {
        child->RunCleanUp();
        // Each dialog is destroyed before the next one's CleanUp() runs, so the later scripts run
        // with the lower dialogs already gone.
        child.reset();
    }
}

// Searches by address because the dialog may no longer be last in the stack; an address that is
// not found changes nothing.
void CUIWindowManager::RemoveChild(const CUIWindow* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == child) {
            m_children.erase(it);
            return;
        }
    }
}
