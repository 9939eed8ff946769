/*
 * Runs one scripted window on a single script context, a z-sorted control list and a shared image
 * list. Each Input() call first lets the script continue, then offers the pointer to the controls;
 * Render() later draws those same controls at the window's position. m_cursor links scripts to
 * controls: it marks the control just added, selected or being walked, and GetActiveControl()
 * hands that one out. The module, layer and context have to be set before a script runs, because
 * new controls copy the render table and handler contexts come from the context's engine.
 */
#include "presentation/ui/UIWindow.h"

#include "presentation/ui/UIButton.h"
#include "presentation/ui/UIText.h"

#include <algorithm>
#include <climits>

CUIWindow::CUIWindow(CUIWindowManager* manager) : m_cursor(m_controls.end()), m_pManager(manager) {}

// Teardown runs from dependents to what they depend on: the controls were set up with this module,
// and the context may still hold a suspended call into it, so the module is discarded last.
CUIWindow::~CUIWindow() {
    ClearAll();
    ReleaseScriptContext(m_pContext);
    m_pContext = nullptr;
    if (m_pModule != nullptr) {
        m_pModule->Discard();
        m_pModule = nullptr;
    }
}

void CUIWindow::SetContext(asIScriptContext* context) {
    CDefoASVM::SetContext(context);
    if (context != nullptr) {
        context->SetUserData(this, kUIWindowUserData);
    }
}

void CUIWindow::ClearAll() {
    // The cursor leaves the list before its nodes are destroyed, since an iterator to an erased
    // node would dangle; end() of a std::list stays valid throughout.
    m_cursor = m_controls.end();
    while (!m_controls.empty()) {
        m_controls.pop_front();
    }
    m_resources.clear();
}

void CUIWindow::LoadResource(const char* texture, D3DFORMAT format, const char* parts) {
    // The entry stays local until both loads succeed, so an early return drops it and resource
    // indices in m_resources do not shift.
    auto resource = std::make_unique<ResourceInfo>();
    if (CreateTextureFromFile(&resource->texture, texture, format) != 1) {
        return;
    }
    const CQZDefoTexture* loaded = g_TextureManager.Get(resource->texture);
    if (loaded == nullptr) {
        return;
    }
    const D3DSURFACE_DESC& level0 = loaded->GetDesc();
    if (resource->parts.Load(parts, static_cast<float>(level0.Width),
                             static_cast<float>(level0.Height), 0) != 1) {
        return;
    }
    m_resources.push_back(std::move(resource));
}

bool CUIWindow::Input(float x, float y, std::int32_t click) {
    // Controls are laid out relative to the window: with the window at x = 100, a pointer at x =
    // 130 reaches them as 30.
    const float localX = x - m_position.x;
    const float localY = y - m_position.y;
    // A child request lasts from the script call that raises it to the start of the next Input(),
    // so it has to be read in between.
    m_childRequest = 0;
    // Phase 0 lets the resumed script choose a control through SetActiveControl(). The flag then
    // stays 1 until the next Input(), not just to the end of the walk.
    m_controlsPhase = 0;
    ResumeScriptContext(m_pContext);
    m_controlsPhase = 1;
    bool consumed = false;
    // Its own iterator: a control a script adds puts the cursor on it, and one added ahead of
    // the walk is still reached in this pass.
    for (ControlList::iterator walk = m_controls.begin(); walk != m_controls.end(); ++walk) {
        // Set before Update() so that a script handler run by this control finds it through
        // GetActiveControl().
        m_cursor = walk;
        IUIControl& control = **walk;
        if (IsLive(control) && control.Update(localX, localY, click)) {
            click = 0;
            consumed = true;
        }
    }
    m_cursor = m_controls.end();
    return consumed;
}

void CUIWindow::Render() {
    if (m_visible == 0) {
        return;
    }
    for (const std::unique_ptr<IUIControl>& control : m_controls) {
        if (IsLive(*control) && control->IsVisible()) {
            control->Render(m_position, m_resources);
        }
    }
}

// Sorting happens only here, so the control must already have its position. With z values 1, 2, 2,
// 3 in the list, a new control of z 2 lands just before the 3. A later change of z does not move
// it.
IUIControl* CUIWindow::AddControl(std::unique_ptr<IUIControl> control) {
    const float z = control->GetPosition().z;
    ControlList::iterator before =
        std::find_if(m_controls.begin(), m_controls.end(),
                     [z](const std::unique_ptr<IUIControl>& c) { return c->GetPosition().z > z; });
    m_cursor = m_controls.insert(before, std::move(control));
    IUIControl* added = m_cursor->get();
    // The table is copied once; a later SetLayer() does not reach controls already in the list.
    added->SetRenderTable(m_renderTable);
    added->SetEnable(true);
    return added;
}

IUIControl* CUIWindow::GetActiveControl() {
    return m_cursor != m_controls.end() ? m_cursor->get() : nullptr;
}

void CUIWindow::RunCleanUp() {
    // Looked up before the abort, so that a window without the entry keeps its suspended Update()
    // untouched.
    asIScriptFunction* cleanUp = GetScriptEntryById(m_pModule, m_cleanUpId);
    if (cleanUp == nullptr) {
        return;
    }
    // The window normally waits inside Update(); a suspended context cannot be prepared.
    AbortScriptContext(m_pContext);
    // Update() is not prepared again afterwards, so this suits a window that is about to be
    // destroyed, as in CUIWindowManager::CloseAllChildDialogs().
    if (PrepareScriptContext(m_pContext, cleanUp) >= 0) {
        ResumeScriptContext(m_pContext);
    }
}

int CUIWindow::GetFunctionID(const char* declaration) {
    return GetScriptFunctionId(m_pModule, declaration);
}

void CUIWindow::SetLayer(std::int32_t layer) {
    m_layer = layer;
    // Computed in 64 bits because doubling can leave the 32-bit range: layer 3 gives 7, layer
    // 1073741823 gives 2147483647, and layer 1073741824 would give 2147483649 and so becomes -1.
    // Layer -1 also yields -1.
    const std::int64_t table = 2 * static_cast<std::int64_t>(layer) + 1;
    m_renderTable = table >= INT32_MIN && table <= INT32_MAX ? static_cast<std::int32_t>(table)
                                                             : -1;
}

void CUIWindow::RequestChildDialog(const std::string& name) {
    // One slot only: a second request in the same pass replaces the first name.
    m_childScript = name;
    m_childRequest = 1;
}

bool CUIWindow::GetChildDialogRequest(std::string* name) const {
    if (m_childRequest != 0 && name != nullptr) {
        *name = m_childScript;
    }
    return m_childRequest != 0;
}

void CUIWindow::EnableControl(std::int32_t id, bool enable) {
    // The signed id is compared as unsigned, so -1 matches a control whose id is 4294967295.
    if (IUIControl* control = FindControl(static_cast<std::uint32_t>(id))) {
        control->SetEnable(enable);
    }
}

bool CUIWindow::IsEnableControl(std::uint32_t id) {
    IUIControl* control = FindControl(id);
    // An unknown id answers false, just like a disabled control.
    return control != nullptr && control->IsActive();
}

void CUIWindow::EnableRenderingControl(std::uint32_t id, bool visible) {
    if (IUIControl* control = FindControl(id)) {
        control->SetVisible(visible);
    }
}

// Ids are not checked for uniqueness on insertion; with duplicates, the earliest in the list wins.
IUIControl* CUIWindow::FindControl(std::uint32_t id) {
    for (const std::unique_ptr<IUIControl>& control : m_controls) {
        if (control->GetId() == id) {
            return control.get();
        }
    }
    return nullptr;
}

void CUIWindow::SetActiveControl(std::uint32_t id) {
    if (m_controlsPhase != 0) {
        return;
    }
    // An id that is not found leaves the cursor where it was.
    for (ControlList::iterator it = m_controls.begin(); it != m_controls.end(); ++it) {
        if ((*it)->GetId() == id) {
            m_cursor = it;
            return;
        }
    }
}

UIWindowRecord CUIWindow::MakeRecord() const {
    UIWindowRecord record;
    record.id = m_id;
    record.script = m_scriptName;
    record.visible = m_visible;
    record.x = m_position.x;
    record.y = m_position.y;
    record.z = m_position.z;
    // The layer is stored rather than the render table, because loading passes it through
    // SetLayer(), which derives the table again.
    record.layer = m_layer;
    return record;
}

void CUIWindow::Save(QZLib::binary_ostream<256>& out) {
    WriteUIWindowRecord(out, MakeRecord());
}

IUIControl* CUIWindow::Place(std::unique_ptr<IUIControl> control, std::uint32_t id, float x,
                             float y, float z) {
    control->SetId(id);
    // The position has to come before AddControl(), which reads z to find the place in the list.
    control->SetPosition(x, y, z);
    return AddControl(std::move(control));
}

asIScriptContext* CUIWindow::CreateHandlerContext() {
    asIScriptEngine* engine = m_pContext != nullptr ? m_pContext->GetEngine() : nullptr;
    asIScriptContext* context = engine != nullptr ? engine->CreateContext() : nullptr;
    if (context != nullptr) {
        // User data is an untyped pointer, so the base class address must be stored for readers
        // that cast it back to CDefoASVM; with several bases it need not equal the address of the
        // window.
        context->SetUserData(static_cast<CDefoASVM*>(this), kDefoASVMUserData);
        context->SetUserData(this, kUIWindowUserData);
    }
    return context;
}

void CUIWindow::AddUIText(std::uint32_t id, float x, float y, float z, std::uint32_t buffer,
                          std::int32_t handler) {
    asIScriptContext* context = CreateHandlerContext();
    CUIText* text = Place<CUIText>(id, x, y, z);
    // The raw pointer remains usable after Place() because the list now owns the control and
    // moving the unique_ptr does not move the object.
    text->Setup(buffer, context, m_pModule, handler);
}

void CUIWindow::AddUIButton(std::uint32_t id, float x, float y, float z, float hitX, float hitY,
                            float hitWidth, float hitHeight, std::int32_t hover,
                            std::int32_t normal, std::int32_t pressed, std::int32_t disabled) {
    CUIButton* button = Place<CUIButton>(id, x, y, z);
    button->Setup(CreateHandlerContext(), m_pModule, hover, normal, pressed, disabled);
    button->SetHitRect(hitX, hitY, hitWidth, hitHeight);
}
