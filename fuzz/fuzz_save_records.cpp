// One payload into one record reader, then the record written back. Input: a byte choosing
// the reader (0 GameFlags, 1 GameParameter, 2 Config, 3 CGShown, 4 Readed, 5 Log,
// 6 SceneManager, 7 BGM, 8 LoopSE, 9 SE, 10 NovelSystem, 11 the renderers, 12 the render
// sources, modulo 13), a byte giving the flags', parameters' or effect channels' allocated
// count, then the payload. The record read error is expected; anything else escaping, and any
// sanitizer report, is a bug. The scene flow's and the novel machine's records name code
// files: "bin\Scene.bin" is served from memory, every other name is missing. No sound engine
// runs, so saved sound file names are looked up and their voices refused. The novel system has
// its real renderers and render sources, set up as the sample game's settings make them; no
// device runs, so every picture a record names fails to load and the stream must stay in step.

#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/VCPUSceneManager.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "game/vm/VirtualCode.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"
#include "tools/save/NovelScreenFixture.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class Record>
void ReadThenWrite(Record& record, const std::uint8_t* payload, std::size_t size) {
    SaveDataLoader3::save_istream in;
    in.Attach(payload, static_cast<std::uint32_t>(size));
    try {
        record.Load(in, 0);
    } catch (const SaveDataLoader3::read_error&) {
    }
    SaveDataLoader3::save_ostream out;
    record.Save(out);
}

// The renderers or the render sources alone, over the sample's screen.
void ReadScreenRecord(bool renderers, const std::uint8_t* payload, std::size_t size) {
    CRendererManager registry;
    RenderSource::CRenderSourceManager sources;
    qztools::MakeSampleScreen(registry, sources, D3DFMT_A8R8G8B8);
    QZLib::binary_istream in(payload, static_cast<std::uint32_t>(size));
    try {
        renderers ? registry.Load(in, 0) : sources.Load(in, 0);
    } catch (const QZLib::read_error&) {
    }
    registry.ReapplyAll();
    registry.DrawAll();
    QZLib::binary_ostream<256> out;
    registry.Save(out);
    sources.Save(out);
}

// "bin\\Scene.bin" holds: result 7, stop.
void ServeSceneCode() {
    static const unsigned char kCode[16] = {1, 0, 0, 0, 7, 0, 0, 0};
    SetVirtualCodeLoader([](const std::string& name) {
        return name == "bin\\Scene.bin" ? MakeVirtualCode(name, kCode, sizeof(kCode))
                                        : VirtualCodePtr();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t* payload = data + 2;
    const std::size_t payloadSize = size - 2;
    switch (data[0] % 13) {
    case 0: {
        CGameFlagsManager flags;
        flags.Alloc(data[1]);
        ReadThenWrite(flags, payload, payloadSize);
        break;
    }
    case 1: {
        CGameParameterManager params;
        params.Alloc(data[1]);
        ReadThenWrite(params, payload, payloadSize);
        break;
    }
    case 2: {
        CConfigDataManager config;
        ReadThenWrite(config, payload, payloadSize);
        break;
    }
    case 3: {
        CCGShownFlagsManager shown;
        ReadThenWrite(shown, payload, payloadSize);
        break;
    }
    case 4: {
        CReadedFlagManager readed;
        ReadThenWrite(readed, payload, payloadSize);
        break;
    }
    case 5: {
        CMessageLogManager log;
        ReadThenWrite(log, payload, payloadSize);
        break;
    }
    case 6: {
        ServeSceneCode();
        {
            CVCPUSceneManager cpu;
            ReadThenWrite(cpu, payload, payloadSize);
            cpu.Run();
        }
        SetVirtualCodeLoader(nullptr);
        break;
    }
    case 7: {
        CBGMManager music;
        ReadThenWrite(music, payload, payloadSize);
        music.AfterLoad();
        break;
    }
    case 8: {
        CLoopSEManager loops;
        ReadThenWrite(loops, payload, payloadSize);
        loops.AfterLoad();
        break;
    }
    case 9: {
        CSEManager effects;
        effects.Alloc(data[1]);
        ReadThenWrite(effects, payload, payloadSize);
        break;
    }
    case 11:
    case 12:
        ReadScreenRecord(data[0] % 13 == 11, payload, payloadSize);
        break;
    default: {
        ServeSceneCode();
        {
            qztools::ScreenMembers members;
            CNovelSystem novel(members);
            qztools::MakeSampleScreen(
                *static_cast<CRendererManager*>(novel.GetRendererManager()),
                *static_cast<RenderSource::CRenderSourceManager*>(novel.GetRenderSources()),
                D3DFMT_A8R8G8B8);
            ReadThenWrite(novel, payload, payloadSize);
            novel.AfterLoad();
            novel.GetVCPU().Run();
        }
        SetVirtualCodeLoader(nullptr);
        break;
    }
    }
    return 0;
}
