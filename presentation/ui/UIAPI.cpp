/*
 * Functions that UI scripts call to build and steer their window. Apart from DirectPatNo, they
 * take no window argument: the target is found from the running script context, which leads to the
 * window and from there to its active control, that control's render info or the window manager.
 * When a link in that chain is null, a setter does nothing and a getter returns a neutral value.
 * RegisterUIAPI binds them to the script engine, after the system functions.
 */
#include "presentation/ui/UIAPI.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "game/novel/NovelSystem.h"
#include "presentation/script/ScriptHost.h"
#include "presentation/script/SystemAPI.h"
#include "presentation/ui/UIContext.h"
#include "presentation/ui/UIWindowManager.h"

namespace {

// The single-precision value nearest pi / 180.
constexpr float kRadianPerDegree = 0.017453292f;

// asGetActiveContext gives the context executing on this thread, or null when no script is
// running. Whoever prepares the context must store exactly a CUIWindow pointer under
// kUIWindowUserData, because the cast from void* checks nothing.
CUIWindow* Window() {
    asIScriptContext* context = asGetActiveContext();
    return context != nullptr
               ? static_cast<CUIWindow*>(context->GetUserData(kUIWindowUserData))
               : nullptr;
}

IUIControl* ActiveControl() {
    CUIWindow* window = Window();
    return window != nullptr ? window->GetActiveControl() : nullptr;
}

CUIRenderInfo* ActiveRenderInfo() {
    IUIControl* control = ActiveControl();
    return control != nullptr ? control->GetRenderInfo() : nullptr;
}

CUIWindowManager* Manager() {
    CUIWindow* window = Window();
    return window != nullptr ? window->GetManager() : nullptr;
}

// Without device info the format is D3DFMT_UNKNOWN, so LoadResource still passes a defined value.
D3DFORMAT AlphaTextureFormat() {
    CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::PeekInstance();
    return info != nullptr ? info->m_alphaTexture.m_format : D3DFMT_UNKNOWN;
}

} // namespace

namespace UIAPI {

// Script strings may sit at 4-byte alignment on the script's stack: the window gets copies.
void LoadResource(const std::string& texture, const std::string& parts) {
    // The script names only the texture and the parts table; the pixel format comes from the
    // device info.
    if (CUIWindow* window = Window()) {
        const std::string textureName(texture);
        const std::string partsName(parts);
        window->LoadResource(textureName.c_str(), AlphaTextureFormat(), partsName.c_str());
    }
}

void BeginSubButtons() {
    if (CUIWindow* window = Window()) {
        window->BeginSubButtons();
    }
}

void AddSubButtonInfo(int selectedPattern, int normalPattern, int value, float x, float y,
                      float hitX, float hitY, float hitWidth, float hitHeight) {
    if (CUIWindow* window = Window()) {
        // The braces pass the nine values by position, so their order must stay in step with the
        // window's record.
        window->AddSubButtonInfo(
            {selectedPattern, normalPattern, value, x, y, hitX, hitY, hitWidth, hitHeight});
    }
}

void AddUIText(std::uint32_t id, float x, float y, float z, std::uint32_t buffer, int handler) {
    if (CUIWindow* window = Window()) {
        window->AddUIText(id, x, y, z, buffer, handler);
    }
}

void AddUIButton(std::uint32_t id, float x, float y, float z, float hitX, float hitY,
                 float hitWidth, float hitHeight, int hover, int normal, int pressed,
                 int disabled) {
    if (CUIWindow* window = Window()) {
        window->AddUIButton(id, x, y, z, hitX, hitY, hitWidth, hitHeight, hover, normal, pressed,
                            disabled);
    }
}

int GetFunctionID(const std::string& declaration) {
    CUIWindow* window = Window();
    // -1 stands for no window, since 0 could be mistaken for an ID.
    if (window == nullptr) {
        return -1;
    }
    const std::string text(declaration);
    return window->GetFunctionID(text.c_str());
}

// Marks a pattern number with kDirectPatternBit. The OR runs on the unsigned form and the result
// goes back to int, so a marked number may come out negative; marking it twice changes nothing.
int DirectPatNo(int number) {
    return static_cast<int>(static_cast<std::uint32_t>(number) | kDirectPatternBit);
}

// Acts on the active control, while EnableRenderingControl takes an id and leaves the active
// control out of it.
void EnableRendering(bool visible) {
    if (CUIRenderInfo* info = ActiveRenderInfo()) {
        info->visible = visible ? 1 : 0;
    }
}

void SetOffset(float x, float y, float z) {
    if (CUIRenderInfo* info = ActiveRenderInfo()) {
        info->SetOffset(x, y, z);
    }
}

void SetScale(float x, float y, float z) {
    if (CUIRenderInfo* info = ActiveRenderInfo()) {
        info->SetScale(x, y, z);
    }
}

void SetRoll(float yaw, float pitch, float roll) {
    if (CUIRenderInfo* info = ActiveRenderInfo()) {
        // Scripts give degrees and the render info takes radians: a yaw of 90 becomes about
        // 1.5708.
        info->SetRotation(yaw * kRadianPerDegree, pitch * kRadianPerDegree,
                          roll * kRadianPerDegree);
    }
}

void SetColor(float r, float g, float b, float a) {
    if (CUIRenderInfo* info = ActiveRenderInfo()) {
        info->SetColor(r, g, b, a);
    }
}

void SetPatNo(std::uint32_t resource, std::uint32_t pattern) {
    if (CUIRenderInfo* info = ActiveRenderInfo()) {
        // Both numbers arrive unsigned and are stored signed, so 0xFFFFFFFF becomes -1, an index
        // for which FindResource returns null.
        info->resourceIndex = static_cast<std::int32_t>(resource);
        info->SetPatNo(static_cast<std::int32_t>(pattern));
    }
}

void SetEnable(bool enable) {
    if (IUIControl* control = ActiveControl()) {
        control->SetEnable(enable);
    }
}

// A result of 0 can mean either a stored 0 or that no control is active.
int GetControlValueInt(std::uint32_t index) {
    IUIControl* control = ActiveControl();
    return control != nullptr ? control->GetValueInt(index) : 0;
}

void SetControlValueInt(std::uint32_t index, int value) {
    if (IUIControl* control = ActiveControl()) {
        control->SetValueInt(index, value);
    }
}

float GetControlValueFloat(std::uint32_t index) {
    IUIControl* control = ActiveControl();
    return control != nullptr ? control->GetValueFloat(index) : 0.0f;
}

void SetControlValueFloat(std::uint32_t index, float value) {
    if (IUIControl* control = ActiveControl()) {
        control->SetValueFloat(index, value);
    }
}

// Pauses the calling script. The frame count goes into the active control's render info, so the
// wait belongs to that control and not to the window as a whole.
void WaitCtrl(int frames) {
    CUIRenderInfo* info = ActiveRenderInfo();
    asIScriptContext* context = asGetActiveContext();
    // Both are checked before anything is written, so a wait is not stored without the script
    // being suspended, nor the script suspended without a wait count to go with it.
    if (info == nullptr || context == nullptr) {
        return;
    }
    info->wait = frames;
    // Suspend only asks the engine to stop: this function still returns normally, and the script
    // later resumes after the call with its local state intact.
    context->Suspend();
}

// Functions without an id parameter, such as SetOffset or SendSignal, work on the window's active
// control, so a script selects the control first and adjusts it afterwards.
void SetActiveControl(std::uint32_t id) {
    if (CUIWindow* window = Window()) {
        window->SetActiveControl(id);
    }
}

void SendCommandToNovelSystem(std::uint32_t code) {
    CUIWindowManager* manager = Manager();
    // Either the manager or its novel system may be null; the command is then dropped.
    if (CNovelSystem* system = manager != nullptr ? manager->GetNovelSystem() : nullptr) {
        system->SendCommand(code);
    }
}

void SendSignal(int value) {
    if (IUIControl* control = ActiveControl()) {
        control->OnSignal(value);
    }
}

void SetWindowPosition(float x, float y, float z) {
    if (CUIWindow* window = Window()) {
        window->SetPosition(x, y, z);
    }
}

void CloseUIWindow() {
    if (CUIWindow* window = Window()) {
        // Only a request: the script making this call is still running with this window as its
        // user data.
        window->RequestClose();
    }
}

void CloseAllUIDialog() {
    if (CUIWindowManager* manager = Manager()) {
        manager->RequestCloseAllChildDialogs();
    }
}

void OpenChildDialog(const std::string& script) {
    if (CUIWindowManager* manager = Manager()) {
        const std::string name(script);
        // The script chooses only the dialog's script name; the other arguments are fixed here.
        manager->OpenChildDialog(0, name, 0.0f, 0.0f, 0.0f, 1);
    }
}

void EnableControl(std::uint32_t id, bool enable) {
    if (CUIWindow* window = Window()) {
        // The id is passed on as signed, so values above 0x7FFFFFFF reach the window negative.
        window->EnableControl(static_cast<std::int32_t>(id), enable);
    }
}

bool IsEnableControl(std::uint32_t id) {
    CUIWindow* window = Window();
    // False also when there is no window, so it does not prove that the control exists and is
    // disabled.
    return window != nullptr && window->IsEnableControl(id);
}

void EnableRenderingControl(std::uint32_t id, bool visible) {
    if (CUIWindow* window = Window()) {
        window->EnableRenderingControl(id, visible);
    }
}

} // namespace UIAPI

int RegisterUIAPI(asIScriptEngine* engine) {
    // A negative result is an error code: it goes straight to the caller, before any UI function
    // is registered.
    const int r = RegisterSystemAPI(engine);
    if (r < 0) {
        return r;
    }
    // Each declaration must match its C++ function in parameter order, types and return type.
    // asFUNCTION drops the C++ signature, so the compiler cannot catch a mismatch, and the call
    // would then read wrong arguments. A changed function needs its line here changed too.
    const ScriptNative kNatives[] = {
        {"void LoadResource(string &in,string &in)", asFUNCTION(UIAPI::LoadResource)},
        {"void BeginSubButtons()", asFUNCTION(UIAPI::BeginSubButtons)},
        {"void AddSubButtonInfo(int,int,int,float,float,float,float,float,float)",
         asFUNCTION(UIAPI::AddSubButtonInfo)},
        {"void AddUIText(uint32,float,float,float,uint32,int)", asFUNCTION(UIAPI::AddUIText)},
        {"void AddUIButton(uint32,float,float,float,float,float,float,float,int,int,int,int)",
         asFUNCTION(UIAPI::AddUIButton)},
        {"int GetFunctionID(string &in)", asFUNCTION(UIAPI::GetFunctionID)},
        {"int DirectPatNo(int)", asFUNCTION(UIAPI::DirectPatNo)},
        {"void EnableRendering(bool)", asFUNCTION(UIAPI::EnableRendering)},
        {"void SetOffset(float,float,float)", asFUNCTION(UIAPI::SetOffset)},
        {"void SetScale(float,float,float)", asFUNCTION(UIAPI::SetScale)},
        {"void SetRoll(float,float,float)", asFUNCTION(UIAPI::SetRoll)},
        {"void SetColor(float,float,float,float)", asFUNCTION(UIAPI::SetColor)},
        {"void SetPatNo(uint32,uint32)", asFUNCTION(UIAPI::SetPatNo)},
        {"void SetEnable(bool)", asFUNCTION(UIAPI::SetEnable)},
        {"int GetControlValueInt(uint32)", asFUNCTION(UIAPI::GetControlValueInt)},
        {"void SetControlValueInt(uint32,int)", asFUNCTION(UIAPI::SetControlValueInt)},
        {"float GetControlValueFloat(uint32)", asFUNCTION(UIAPI::GetControlValueFloat)},
        {"void SetControlValueFloat(uint32,float)", asFUNCTION(UIAPI::SetControlValueFloat)},
        {"void WaitCtrl(int)", asFUNCTION(UIAPI::WaitCtrl)},
        {"void SetActiveControl(uint32)", asFUNCTION(UIAPI::SetActiveControl)},
        {"void SendCommandToNovelSystem(uint32)", asFUNCTION(UIAPI::SendCommandToNovelSystem)},
        {"void SendSignal(int)", asFUNCTION(UIAPI::SendSignal)},
        {"void SetWindowPosition(float,float,float)", asFUNCTION(UIAPI::SetWindowPosition)},
        {"void CloseUIWindow()", asFUNCTION(UIAPI::CloseUIWindow)},
        {"void CloseAllUIDialog()", asFUNCTION(UIAPI::CloseAllUIDialog)},
        {"void OpenChildDialog(string &in)", asFUNCTION(UIAPI::OpenChildDialog)},
        {"void EnableControl(uint32,bool)", asFUNCTION(UIAPI::EnableControl)},
        {"bool IsEnableControl(uint32)", asFUNCTION(UIAPI::IsEnableControl)},
        {"void EnableRenderingControl(uint32,bool)", asFUNCTION(UIAPI::EnableRenderingControl)},
    };
    return RegisterScriptNatives(engine, kNatives);
}
