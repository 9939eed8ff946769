#pragma once
// One UI window: a script file whose "void Initialize()" builds the window's images and
// controls, whose "void Update()" is resumed once per frame as a coroutine, and whose
// "void CleanUp()" runs only when a close-all request closes it as a child dialog. The window
// owns its module (built for it alone, so two windows of one file keep their own globals), its
// context, its resources and its controls, which it feeds the pointer and has draw.
//
// Natives find the window as the kUIWindowUserData of the running context: its own context and
// every handler context of its controls carry it, with the window as their kDefoASVMUserData
// too.

#include "game/novel/NovelPorts.h"
#include "platform/d3d9/D3D9.h"
#include "presentation/script/DefoASVM.h"
#include "presentation/ui/ResourceInfo.h"
#include "presentation/ui/UIControl.h"
#include "presentation/ui/UIWindowRecord.h"

#include <angelscript.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CUIWindowManager;

// One child of the group-button factories: its patterns, its value, its place and its hit
// rectangle, relative to the group.
struct SubButtonInfo {
    std::int32_t selectedPattern = -1;
    std::int32_t normalPattern = -1;
    std::int32_t value = 0;
    float x = 0.0f;
    float y = 0.0f;
    float hitX = 0.0f;
    float hitY = 0.0f;
    float hitWidth = 0.0f;
    float hitHeight = 0.0f;
};

class CUIWindow : public CDefoASVM, public IUIWindowPort {
public:
    // Node-based, so neither the cursor nor the input walk is disturbed by a control that a
    // script adds on the way.
    using ControlList = std::list<std::unique_ptr<IUIControl>>;

    explicit CUIWindow(CUIWindowManager* manager = nullptr);
    // The controls, resources and tab controls, then the context, then the module.
    ~CUIWindow() override;

    // Also makes this window the context's kUIWindowUserData.
    void SetContext(asIScriptContext* context) override;

    // Every control (list order), every resource, every tab control.
    virtual void ClearAll();
    // Takes the module; it is discarded with the window.
    virtual void SetModule(asIScriptModule* module) { m_pModule = module; }
    virtual bool IsLess(const CUIWindow& other) const { return m_id < other.m_id; }
    // Appends the image and its parts table, sized by the texture's level 0. Either failing
    // leaves the list as it was (no line of its own; the loaders log theirs).
    virtual void LoadResource(const char* texture, D3DFORMAT format, const char* parts);
    // Resumes Update(), then walks the controls in ascending z with the cursor on each; a
    // control that takes the click clears it for those after it. A hidden window still runs
    // and takes clicks.
    virtual bool Input(float x, float y, std::int32_t click);
    // Every visible control, in list order, unless the window is hidden.
    virtual void Render();
    // Before the first control of greater z (after those of equal z); the cursor moves to it,
    // which takes the window's render table and is enabled.
    virtual IUIControl* AddControl(std::unique_ptr<IUIControl> control);
    virtual IUIControl* GetActiveControl();
    // "void CleanUp()" on the window's context, a suspended Update() aborted first.
    virtual void RunCleanUp();
    // The id of the module's function with that declaration; asNO_FUNCTION when none.
    virtual int GetFunctionID(const char* declaration);
    // Render table 2p + 1; -1 (nothing drawn) when that is no 32-bit number.
    virtual void SetLayer(std::int32_t layer);
    virtual void RequestChildDialog(const std::string& name);
    // The request flag; the name is copied out when it is set.
    virtual bool GetChildDialogRequest(std::string* name) const;
    void EnableControl(std::int32_t id, bool enable) override;
    virtual bool IsEnableControl(std::uint32_t id);
    virtual void EnableRenderingControl(std::uint32_t id, bool visible);
    virtual IUIControl* FindControl(std::uint32_t id);
    // Moves the cursor to the first control with the id, unless the controls are being walked.
    virtual void SetActiveControl(std::uint32_t id);
    virtual void Save(QZLib::binary_ostream<256>& out);
    virtual void Load(QZLib::binary_istream& /*in*/, std::int32_t /*version*/) {}
    void SetPosition(float x, float y, float z) override { m_position = D3DXVECTOR3(x, y, z); }

    // Whether the control's tab page is shown; a control no tab control lists always is. No
    // tab control lists a control yet.
    bool IsControlInActiveTab(std::uint32_t /*id*/) const { return true; }
    // The walks' test; while no tab control lists any id, no control is asked for its id.
    bool IsLive(IUIControl& /*control*/) const { return true; }

    // The factories of the natives of the same names.
    void BeginSubButtons() { m_subButtons.clear(); }
    void AddSubButtonInfo(const SubButtonInfo& info) { m_subButtons.push_back(info); }
    void AddUIText(std::uint32_t id, float x, float y, float z, std::uint32_t buffer,
                   std::int32_t handler);
    void AddUIButton(std::uint32_t id, float x, float y, float z, float hitX, float hitY,
                     float hitWidth, float hitHeight, std::int32_t hover, std::int32_t normal,
                     std::int32_t pressed, std::int32_t disabled);

    void SetId(std::int32_t id) { m_id = id; }
    std::int32_t GetId() const { return m_id; }
    void SetScriptName(std::string name) { m_scriptName = std::move(name); }
    const std::string& GetScriptName() const { return m_scriptName; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    bool IsVisible() const { return m_visible != 0; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    void SetCleanUpId(int id) { m_cleanUpId = id; }
    std::int32_t GetLayer() const { return m_layer; }
    std::int32_t GetRenderTable() const { return m_renderTable; }
    void RequestClose() { m_closeRequest = 1; }
    bool IsCloseRequested() const { return m_closeRequest != 0; }
    bool IsInControlsPhase() const { return m_controlsPhase != 0; }
    asIScriptModule* GetModule() const { return m_pModule; }
    CUIWindowManager* GetManager() const { return m_pManager; }
    const ControlList& GetControls() const { return m_controls; }
    const ResourceList& GetResources() const { return m_resources; }
    const std::vector<SubButtonInfo>& GetSubButtons() const { return m_subButtons; }
    UIWindowRecord MakeRecord() const;

protected:
    // The factories' common steps: the control takes its id and position and joins the list
    // with the cursor on it.
    IUIControl* Place(std::unique_ptr<IUIControl> control, std::uint32_t id, float x, float y,
                      float z);
    template <class Control>
    Control* Place(std::uint32_t id, float x, float y, float z) {
        auto control = std::make_unique<Control>();
        Control* placed = control.get();
        Place(std::move(control), id, x, y, z);
        return placed;
    }
    // A new context of the window's engine whose owners are this window; null without one.
    asIScriptContext* CreateHandlerContext();

private:
    std::int32_t m_id = 0;
    std::string m_scriptName;
    std::uint8_t m_visible = 1;
    ResourceList m_resources;
    ControlList m_controls;
    ControlList::iterator m_cursor;
    D3DXVECTOR3 m_position;
    int m_cleanUpId = asNO_FUNCTION;
    asIScriptModule* m_pModule = nullptr;
    std::int32_t m_renderTable = 1;
    std::int32_t m_layer = 0;
    std::vector<SubButtonInfo> m_subButtons;
    std::uint8_t m_closeRequest = 0;
    std::uint8_t m_controlsPhase = 0;
    std::uint8_t m_childRequest = 0;
    std::string m_childScript;
    CUIWindowManager* m_pManager = nullptr;
};
