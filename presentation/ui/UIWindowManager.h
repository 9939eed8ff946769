#pragma once
// Every UI window of the novel screen and the one script engine they share: the windows the
// scenario opens by id (the set, in ascending id order) and the child dialogs scripts open
// over them (a stack). Each frame the novel scene hands it the pointer, then has it draw.
// While a child dialog is open only the top one takes the pointer; the set keeps running with
// the pointer out of reach. Saved as ("WindowManager", 0): the set's ids, scripts, positions,
// layers and visibility; a load builds each window again from its script.
//
// A window made with CreateWindow outside the set (the log dialog) belongs to its creator,
// which must delete it before the next Reset or DestroyAll releases the engine.

#include "game/novel/NovelPorts.h"
#include "game/state/SavedObject.h"
#include "presentation/ui/UIWindow.h"

#include <angelscript.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class CNovelSystem;

class CUIWindowManager : public ISavedObject<_tagSaveData>, public IUIWindowManagerPort {
public:
    // Windows opening inside one another's Initialize() beyond this depth are refused, so a
    // script that opens itself as its own child cannot exhaust the stack.
    static constexpr int kMaxOpeningDepth = 16;

    // No engine and no windows until Reset.
    CUIWindowManager();
    ~CUIWindowManager() override;

    void Save(SaveDataLoader3::save_ostream& out) override;
    // The whole record is checked first (SaveDataLoader3::read_error naming "WindowManager"
    // and the reason, with the open windows left as they are); then Reset, and each window is
    // built again from its script, keeping its stored visibility. A script that does not
    // build is skipped.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;

    // Child dialogs bottom to top, then the set in id order, then the engine. No CleanUp runs.
    virtual void DestroyAll();
    // DestroyAll, a new engine with the UI API, enabled.
    void Reset() override;
    // Replaces an open window of that id (no CleanUp); false when the script does not build.
    bool OpenDialog(std::int32_t id, std::string_view script, float x, float y, float z,
                    std::int32_t layer) override;
    // Onto the child-dialog stack; false when the script does not build.
    virtual bool OpenChildDialog(std::int32_t id, std::string_view script, float x, float y,
                                 float z, std::int32_t layer);
    // Builds the script into a module of its own and runs Initialize(); Update() is prepared
    // when Initialize() has returned. Null when there is no engine or the build fails. The
    // caller owns the window.
    virtual std::unique_ptr<CUIWindow> CreateWindow(std::int32_t id, std::string_view script,
                                                    float x, float y, float z,
                                                    std::int32_t layer);
    // The set's window of that id, without CleanUp.
    void CloseDialog(std::int32_t id) override;
    virtual asIScriptContext* CreateContext();
    bool Input(float x, float y, std::int32_t& click) override;
    void Render() override;
    // The set only.
    CUIWindow* FindWindow(std::int32_t id) override;
    // "void CloseAllUIDialog()": carried out after the current input pass.
    virtual void RequestCloseAllChildDialogs() { m_closeAllRequest = 1; }
    // Each child dialog, bottom to top, runs CleanUp() and goes; one that a CleanUp() opens
    // stays.
    virtual void CloseAllChildDialogs();

    // Cleared while a dialog scene shows: the set neither runs nor draws.
    void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
    bool IsEnabled() const { return m_enabled != 0; }
    // Where "void SendCommandToNovelSystem(uint32)" goes; none by default.
    void SetNovelSystem(CNovelSystem* system) { m_pNovelSystem = system; }
    CNovelSystem* GetNovelSystem() const { return m_pNovelSystem; }

    asIScriptEngine* GetEngine() const { return m_pEngine; }
    const std::map<std::int32_t, std::unique_ptr<CUIWindow>>& GetWindows() const {
        return m_windows;
    }
    const std::vector<std::unique_ptr<CUIWindow>>& GetChildDialogs() const { return m_children; }
    bool IsCloseAllRequested() const { return m_closeAllRequest != 0; }

private:
    void RemoveChild(const CUIWindow* child);

    asIScriptEngine* m_pEngine = nullptr;
    std::map<std::int32_t, std::unique_ptr<CUIWindow>> m_windows;
    std::vector<std::unique_ptr<CUIWindow>> m_children;
    std::uint8_t m_enabled = 0;
    std::uint8_t m_closeAllRequest = 0;
    CNovelSystem* m_pNovelSystem = nullptr;
    int m_openingDepth = 0;
};
