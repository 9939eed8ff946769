/*
 * Runs a settings script once, in an engine of its own, so that content can configure the game's
 * managers. CSystemInfo::Run checks that the file can be read, creates the engine, registers the
 * natives, builds the module, calls its Initialize function and tears everything down again. The
 * natives forward to the manager singletons, so what the script sets outlives the engine. Several
 * setters can refuse a value, which is logged and does not stop the script. Other code reaches Run
 * through the port object returned by SystemInfoPort.
 */
#include "presentation/script/SystemInfo.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/QZFile.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SaveGame.h"
#include "game/state/SnapImage.h"
#include "presentation/script/DefoASVM.h"
#include "presentation/script/ScriptHost.h"
#include "presentation/script/ScriptLoader.h"
#include "presentation/script/ScriptString.h"

#include <cstdint>
#include <string>

namespace {

// A value from the content file that would break the game is refused with one line naming the
// native; the previous value stays.
CQZLogManager* RefusalLog() {
    return CQZSingleton<CQZLogManager>::GetInstance();
}

// May return null; the natives that use it then do nothing and log nothing.
CConfigDataManager* Config() {
    return CQZSingleton<CConfigDataManager>::GetInstance();
}

void InitIntervalRenderingText() {
    if (CConfigDataManager* config = Config()) {
        config->InitIntervalRenderingText();
    }
}

// Hands over one entry per call, so a script builds the list with repeated calls and their order
// is the order in which the manager receives the entries.
void AddIntervalRenderingText(std::uint32_t frames) {
    if (CConfigDataManager* config = Config()) {
        config->AddIntervalRenderingText(frames);
    }
}

void InitWaitFrameAutoSkipMode() {
    if (CConfigDataManager* config = Config()) {
        config->InitWaitFrameAutoSkipMode();
    }
}

void AddWaitFrameAutoSkipMode(std::uint32_t frames) {
    if (CConfigDataManager* config = Config()) {
        config->AddWaitFrameAutoSkipMode(frames);
    }
}

void InitMaxVolume() {
    if (CConfigDataManager* config = Config()) {
        config->InitMaxVolume();
    }
}

// The script passes a whole number and the manager takes a float, so 80 arrives as 80.0. Above
// 16777216 a float can no longer hold each whole number exactly.
void AddMaxVoluem(std::uint32_t value) {
    if (CConfigDataManager* config = Config()) {
        config->AddMaxVolume(static_cast<float>(value));
    }
}

void InitConfigValue(int index, int value) {
    if (CConfigDataManager* config = Config()) {
        config->InitConfigValue(index, value);
    }
}

void AllocGameParam(std::uint32_t count) {
    if (CGameParameterManager* parameters = CQZSingleton<CGameParameterManager>::GetInstance()) {
        parameters->Alloc(count);
    }
}

void AllocGameFlags(std::uint32_t count) {
    if (CGameFlagsManager* flags = CQZSingleton<CGameFlagsManager>::GetInstance()) {
        flags->Alloc(count);
    }
}

// The refusal line is written only when the manager exists and returns false; with no manager the
// call is silent.
void SetSaveDataInfo(int total, int visible) {
    CSaveDataManager* manager = CQZSingleton<CSaveDataManager>::GetInstance();
    if (manager != nullptr && !manager->SetSaveDataInfo(total, visible)) {
        if (CQZLogManager* log = RefusalLog()) {
            log->Write("SetSaveDataInfo: refused %d slots, %d visible\n", total, visible);
        }
    }
}

void SetSaveName(const std::string& pattern) {
    // A script value may sit at 4-byte alignment on the script's stack: the game gets a copy.
    const std::string copy = pattern;
    // The same copy serves the setter and the log line, so neither touches the script's own
    // string.
    if (!SetSaveNamePattern(copy)) {
        if (CQZLogManager* log = RefusalLog()) {
            log->Write("SetSaveName: refused \"%s\"\n", copy.c_str());
        }
    }
}

void SetQuicSavePath(const std::string& path) {
    const std::string copy = path;
    if (!SetQuickSavePath(copy)) {
        if (CQZLogManager* log = RefusalLog()) {
            log->Write("SetQuicSavePath: refused \"%s\"\n", copy.c_str());
        }
    }
}

void SetSnapImageSize(int width, int height) {
    CSnapImage* snap = CQZSingleton<CSnapImage>::GetInstance();
    if (snap == nullptr) {
        return;
    }
    // The sign tests come first and short-circuit, so 0 x 600 is refused without reaching SetSize.
    if (width <= 0 || height <= 0 || !snap->SetSize(width, height)) {
        if (CQZLogManager* log = RefusalLog()) {
            log->Write("SetSnapImageSize: refused %d x %d\n", width, height);
        }
        return;
    }
    // Runs only once the size has been accepted; the return above keeps a refused size from
    // rebuilding the resources.
    snap->CreateResources();
}

// On refusal the line names just the position, not the coordinates. The position is unsigned, so a
// script's -1 shows up as 4294967295.
void SetSaveDataInfoNumber(std::uint32_t position, float x, float y, float z) {
    CSaveDataManager* manager = CQZSingleton<CSaveDataManager>::GetInstance();
    if (manager != nullptr && !manager->SetDigitPlacement(position, x, y, z)) {
        if (CQZLogManager* log = RefusalLog()) {
            log->Write("SetSaveDataInfoNumber: refused digit position %u\n", position);
        }
    }
}

void SetSaveDataInfoNumberPatNo(std::uint32_t digit, std::uint32_t pattern) {
    CSaveDataManager* manager = CQZSingleton<CSaveDataManager>::GetInstance();
    if (manager != nullptr && !manager->SetDigitPatternNumber(digit, pattern)) {
        if (CQZLogManager* log = RefusalLog()) {
            log->Write("SetSaveDataInfoNumberPatNo: refused digit %u\n", digit);
        }
    }
}

// Lets callers depend on ISystemInfoPort alone. The singleton is looked up on each call, so the
// port holds no pointer that could go stale, and with no CSystemInfo the call does nothing.
class CSystemInfoPort final : public ISystemInfoPort {
public:
    void Run(const char* path) override {
        if (CSystemInfo* info = CQZSingleton<CSystemInfo>::GetInstance()) {
            info->Run(path);
        }
    }
};

} // namespace

// Registers the settings types and then the natives; a negative result from the first step is
// returned without registering the table. The declarations must match the C++ signatures, as
// asFUNCTION hides any difference from the compiler.
int RegisterSystemInfoAPI(asIScriptEngine* engine) {
    int r = RegisterSettingsScriptTypes(engine);
    const ScriptNative kNatives[] = {
        {"void InitIntervalRenderingText()", asFUNCTION(InitIntervalRenderingText)},
        {"void AddIntervalRenderingText(uint32)", asFUNCTION(AddIntervalRenderingText)},
        {"void InitWaitFrameAutoSkipMode()", asFUNCTION(InitWaitFrameAutoSkipMode)},
        {"void AddWaitFrameAutoSkipMode(uint32)", asFUNCTION(AddWaitFrameAutoSkipMode)},
        {"void InitMaxVolume()", asFUNCTION(InitMaxVolume)},
        {"void AddMaxVoluem(uint32)", asFUNCTION(AddMaxVoluem)},
        {"void InitConfigValue(int,int)", asFUNCTION(InitConfigValue)},
        {"void SetSaveDataInfo(int,int)", asFUNCTION(SetSaveDataInfo)},
        {"void SetSaveName(string &in)", asFUNCTION(SetSaveName)},
        {"void SetQuicSavePath(string &in)", asFUNCTION(SetQuicSavePath)},
        {"void AllocGameParam(uint32)", asFUNCTION(AllocGameParam)},
        {"void AllocGameFlags(uint32)", asFUNCTION(AllocGameFlags)},
        {"void SetSnapImageSize(int,int)", asFUNCTION(SetSnapImageSize)},
        {"void SetSaveDataInfoNumber(uint32,float,float,float)", asFUNCTION(SetSaveDataInfoNumber)},
        {"void SetSaveDataInfoNumberPatNo(uint32,uint32)", asFUNCTION(SetSaveDataInfoNumberPatNo)},
    };
    return r < 0 ? r : RegisterScriptNatives(engine, kNatives);
}

// Runs the script to its first return or stop and gives no result: a null path, an unreadable
// file, a failed registration or a failed build all end it quietly for the caller.
void CSystemInfo::Run(const char* path) {
    if (path == nullptr) {
        return;
    }
    {
        // A trial read: when it yields nothing, the run ends before an engine is created. The
        // inner scope destroys the file object before BuildScriptModule reads the same path again.
        CQZFile file;
        if (file.LoadText(path) == nullptr) {
            return;
        }
    }
    asIScriptEngine* engine = CreateScriptEngine();
    if (engine == nullptr) {
        return;
    }
    if (RegisterSystemInfoAPI(engine) >= 0) {
        // Null means the script did not compile; the engine is still released below.
        if (asIScriptModule* module = BuildScriptModule(engine, path)) {
            asIScriptContext* context = engine->CreateContext();
            // The lookup gives null when the script has no function with exactly this declaration.
            // A negative result from preparing skips the call, but the context and module are
            // still cleaned up.
            if (PrepareScriptContext(context, module->GetFunctionByDecl("void Initialize()")) >=
                0) {
                ResumeScriptContext(context);
            }
            // The teardown order matters: the context refers to the module's function and both
            // belong to the engine, so the context goes first, then the module, then the engine.
            ReleaseScriptContext(context);
            module->Discard();
        }
    }
    // Reached on each path after the engine was created, including failed registration and failed
    // build, so the engine is not leaked.
    engine->ShutDownAndRelease();
}

// The port is created on the first call and shared by later ones; the reference stays valid until
// static objects are destroyed at exit.
ISystemInfoPort& SystemInfoPort() {
    static CSystemInfoPort port;
    return port;
}
