#pragma once
// The shader-constant blocks of render objects: 256 vertex-shader registers with the register
// that receives the object's world-view-projection matrix, and 32 pixel-shader registers. Each
// lives in its handle manager until its handle is removed or the rendering manager finalises.

#include "engine/core/QZHandleManager.h"
#include "engine/core/QZPool.h"
#include "platform/d3d9/D3DX.h"

#include <cstdint>

struct _tagQZVSParam;
struct _tagQZPSParam;

constexpr int kVSParamRegisters = 256;
constexpr int kPSParamRegisters = 32;

class CVSParamInfo : public QZLib::QZPool<CVSParamInfo> {
public:
    CVSParamInfo() = default;
    virtual ~CVSParamInfo() = default;

    // Registers 0 to count - 1, the count taken within 0 to 256.
    virtual void Apply();

    // Registers from 0 that Apply uploads.
    int count = 0;
    // Where the shader writes transpose(world x view-projection); -1 for nowhere.
    int worldViewProjectionRegister = -1;
    // After the two numbers, so a draw reads them with the first registers.
    D3DXVECTOR4 registers[kVSParamRegisters];
};

class CPSParamInfo : public QZLib::QZPool<CPSParamInfo> {
public:
    CPSParamInfo() = default;
    virtual ~CPSParamInfo() = default;

    virtual void Clear() { count = 0; }
    // n registers after the counted ones; nothing when they would pass register 32.
    virtual void Append(const D3DXVECTOR4* data, std::uint32_t n);
    // n registers from first on, counting them; nothing when they would pass register 32.
    virtual void Set(std::uint32_t first, const D3DXVECTOR4* data, std::uint32_t n);
    virtual void Apply();

    int count = 0;
    D3DXVECTOR4 registers[kPSParamRegisters];
};

using VSParamHandle = Handle<_tagQZVSParam>;
using PSParamHandle = Handle<_tagQZPSParam>;
using VSParamManager = CQZHandleManager<CVSParamInfo, VSParamHandle>;
using PSParamManager = CQZHandleManager<CPSParamInfo, PSParamHandle>;
// Never destroyed, so the rendering manager's own teardown can always release them.
extern VSParamManager& g_VSParamManager;
extern PSParamManager& g_PSParamManager;

// A registered block with count 0 (and no matrix register), its handle written; null, with
// the handle untouched, when the manager is full.
CVSParamInfo* CreateVSParamInfo(VSParamHandle* handle);
CPSParamInfo* CreatePSParamInfo(PSParamHandle* handle);
