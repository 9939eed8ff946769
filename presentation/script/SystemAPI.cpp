/*
 * Connects script calls to the game's managers and registers the whole set on an engine. Most
 * natives look up their manager's singleton at the time of the call, so they hold no pointers;
 * when the manager does not exist, setters do nothing and getters return a fallback. Wait and
 * Suspend work on the active script context instead. RegisterSystemAPI first installs the types
 * and helpers, then the table of natives.
 */
#include "presentation/script/SystemAPI.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "game/app/AppCommonInfo.h"
#include "game/sound/SEManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "presentation/script/DefoASVM.h"
#include "presentation/script/ScriptHost.h"
#include "presentation/script/ScriptString.h"

namespace {

// The single-precision value nearest pi / 180.
constexpr float kRadianPerDegree = 0.017453292f;

} // namespace

namespace SystemAPI {

// The owner is found through the context's user data under kDefoASVMUserData. A context without
// that entry is still suspended, but the frame count is dropped.
void Wait(std::uint32_t frames) {
    asIScriptContext* context = asGetActiveContext();
    if (context == nullptr) {
        return;
    }
    context->Suspend();
    if (auto* owner = static_cast<CDefoASVM*>(context->GetUserData(kDefoASVMUserData))) {
        owner->SetWait(frames);
    }
}

// Sets no frame wait, unlike Wait, so resuming is left entirely to whoever runs the context.
void Suspend() {
    if (asIScriptContext* context = asGetActiveContext()) {
        context->Suspend();
    }
}

void SetConfigValue(int index, int value) {
    if (CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance()) {
        config->SetConfigValue(index, value);
    }
}

// Without a manager the result is 0, which a script cannot tell apart from a stored 0.
int GetConfigValue(int index) {
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
    return config != nullptr ? config->GetConfigValue(index) : 0;
}

// The mask keeps the four low bits: a raw value of 0x13 reaches the script as 0x03.
std::uint32_t GetMouseTrig() {
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    return common != nullptr ? common->GetMouseTrig() & 0x0Fu : 0u;
}

// Without the shared generator the result is `min`, so a script still receives one of its own
// bounds.
int GetRandInt(int min, int max) {
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    return common != nullptr ? common->GetRand().GetInt(min, max) : min;
}

float GetRandFloat(float min, float max) {
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    return common != nullptr ? common->GetRand().GetFloat(min, max) : min;
}

void SetGameParameter(std::uint32_t index, int value) {
    if (CGameParameterManager* parameters = CQZSingleton<CGameParameterManager>::GetInstance()) {
        parameters->Set(index, value);
    }
}

int GetGameParameter(std::uint32_t index) {
    CGameParameterManager* parameters = CQZSingleton<CGameParameterManager>::GetInstance();
    return parameters != nullptr ? parameters->Get(index) : 0;
}

void SetGameFlag(std::uint32_t index, bool on) {
    if (CGameFlagsManager* flags = CQZSingleton<CGameFlagsManager>::GetInstance()) {
        flags->Set(index, on);
    }
}

// The null test comes first and short-circuits, so a missing manager reads as false.
bool GetGameFlag(std::uint32_t index) {
    CGameFlagsManager* flags = CQZSingleton<CGameFlagsManager>::GetInstance();
    return flags != nullptr && flags->Get(index);
}

void Log(const std::string& text) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        // The text is passed as an argument and not as the format, since a script's "50%d" would
        // otherwise make the logger read an argument that was never passed.
        log->Write("%s", text.c_str());
    }
}

// 180 degrees gives about 3.14159.
float GetRadianFromAngle(float degrees) {
    return degrees * kRadianPerDegree;
}

// Script strings may sit at 4-byte alignment on the script's stack: the manager gets a copy.
void PlaySE(std::uint32_t channel, const std::string& file, std::uint32_t volumeIndex,
            std::uint32_t maxVolumeIndex) {
    if (CSEManager* effects = CQZSingleton<CSEManager>::GetInstance()) {
        // The temporary copy lasts until this call returns.
        effects->Play(channel, std::string(file), volumeIndex, maxVolumeIndex);
    }
}

void LoadSEBuffer(std::uint32_t channel, const std::string& file) {
    if (CSEManager* effects = CQZSingleton<CSEManager>::GetInstance()) {
        effects->LoadBuffer(channel, std::string(file));
    }
}

void PlaySEBuffer(std::uint32_t channel, std::uint32_t volumeIndex, std::uint32_t maxVolumeIndex) {
    if (CSEManager* effects = CQZSingleton<CSEManager>::GetInstance()) {
        effects->PlayBuffer(channel, volumeIndex, maxVolumeIndex);
    }
}

void StopSE(std::uint32_t channel) {
    if (CSEManager* effects = CQZSingleton<CSEManager>::GetInstance()) {
        effects->Stop(channel);
    }
}

} // namespace SystemAPI

// Stops at the first negative code and returns it; a null engine gives asINVALID_ARG.
int RegisterSystemAPI(asIScriptEngine* engine) {
    if (engine == nullptr) {
        return asINVALID_ARG;
    }
    // The message callback goes first so that errors in the later registrations can be reported
    // through it.
    int r = RegisterScriptMessageCallback(engine);
    if (r >= 0) {
        r = RegisterComnConfigIndex(engine);
    }
    // Must precede the natives, because several of their declarations name "string".
    if (r >= 0) {
        r = RegisterScriptString(engine);
    }
    if (r >= 0) {
        r = RegisterScriptArrayType(engine);
    }
    if (r >= 0) {
        r = RegisterScriptMathFunctions(engine);
    }
    // Each declaration must agree with its C++ function in parameter types, order and result:
    // asFUNCTION drops the type, so the compiler cannot notice a mismatch. Change both together.
    const ScriptNative kNatives[] = {
        {"void Wait(uint32)", asFUNCTION(SystemAPI::Wait)},
        {"void Suspend()", asFUNCTION(SystemAPI::Suspend)},
        {"void SetConfigValue(int,int)", asFUNCTION(SystemAPI::SetConfigValue)},
        {"int GetConfigValue(int)", asFUNCTION(SystemAPI::GetConfigValue)},
        {"uint32 GetMouseTrig()", asFUNCTION(SystemAPI::GetMouseTrig)},
        {"int GetRandInt(int,int)", asFUNCTION(SystemAPI::GetRandInt)},
        {"float GetRandFloat(float,float)", asFUNCTION(SystemAPI::GetRandFloat)},
        {"void SetGameParameter(uint32,int)", asFUNCTION(SystemAPI::SetGameParameter)},
        {"int GetGameParameter(uint32)", asFUNCTION(SystemAPI::GetGameParameter)},
        {"void SetGameFlag(uint32,bool)", asFUNCTION(SystemAPI::SetGameFlag)},
        {"bool GetGameFlag(uint32)", asFUNCTION(SystemAPI::GetGameFlag)},
        {"void Log(string &in)", asFUNCTION(SystemAPI::Log)},
        {"float GetRadianFromAngle(float)", asFUNCTION(SystemAPI::GetRadianFromAngle)},
        {"void PlaySE(uint32,string &in,uint32,uint32)", asFUNCTION(SystemAPI::PlaySE)},
        {"void LoadSEBuffer(uint32,string &in)", asFUNCTION(SystemAPI::LoadSEBuffer)},
        {"void PlaySEBuffer(uint32,uint32,uint32)", asFUNCTION(SystemAPI::PlaySEBuffer)},
        {"void StopSE(uint32)", asFUNCTION(SystemAPI::StopSE)},
    };
    // The table is registered only when all the steps before it succeeded; otherwise the earlier
    // error is passed on.
    return r < 0 ? r : RegisterScriptNatives(engine, kNatives);
}
