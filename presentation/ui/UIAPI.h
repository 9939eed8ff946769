#pragma once
// The UI script API: what a window's script may call beyond the system API. Every native acts
// on the window that owns the running context (its kUIWindowUserData), and the look and value
// natives on that window's active control: the one a factory just made, the one
// SetActiveControl chose, or, while the window walks its controls, the control being updated.
// Without a window, or without an active control (or its render info), a native does nothing
// and returns 0, false or -1.

#include <angelscript.h>

#include <cstdint>
#include <string>

// RegisterSystemAPI, then the UI natives in their order.
int RegisterUIAPI(asIScriptEngine* engine);

namespace UIAPI {

void LoadResource(const std::string& texture, const std::string& parts);
void BeginSubButtons();
void AddSubButtonInfo(int selectedPattern, int normalPattern, int value, float x, float y,
                      float hitX, float hitY, float hitWidth, float hitHeight);
void AddUIText(std::uint32_t id, float x, float y, float z, std::uint32_t buffer, int handler);
void AddUIButton(std::uint32_t id, float x, float y, float z, float hitX, float hitY,
                 float hitWidth, float hitHeight, int hover, int normal, int pressed,
                 int disabled);
// The id of the window module's function with that full declaration; asNO_FUNCTION (-6) when
// there is none, -1 without a window.
int GetFunctionID(const std::string& declaration);
// n with bit 31 set: a handler that shows pattern n.
int DirectPatNo(int number);
void EnableRendering(bool visible);
void SetOffset(float x, float y, float z);
void SetScale(float x, float y, float z);
// Degrees.
void SetRoll(float yaw, float pitch, float roll);
void SetColor(float r, float g, float b, float a);
// Both taken as signed: 0xFFFFFFFF draws nothing.
void SetPatNo(std::uint32_t resource, std::uint32_t pattern);
void SetEnable(bool enable);
int GetControlValueInt(std::uint32_t index);
void SetControlValueInt(std::uint32_t index, int value);
float GetControlValueFloat(std::uint32_t index);
void SetControlValueFloat(std::uint32_t index, float value);
// The active control's script waits n updates of the control; without an active control the
// script runs on.
void WaitCtrl(int frames);
void SetActiveControl(std::uint32_t id);
void SendCommandToNovelSystem(std::uint32_t code);
void SendSignal(int value);
void SetWindowPosition(float x, float y, float z);
void CloseUIWindow();
void CloseAllUIDialog();
void OpenChildDialog(const std::string& script);
void EnableControl(std::uint32_t id, bool enable);
bool IsEnableControl(std::uint32_t id);
void EnableRenderingControl(std::uint32_t id, bool visible);

} // namespace UIAPI
