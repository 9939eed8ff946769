#pragma once
// The novel machine: the core machine plus the story's instructions. CVCPUBaseNovel adds music
// and loop effects (44 to 60), CVCPUNovel the novel instructions proper (61 to 131). The
// novel machine is a member of the novel system and reaches it, and the presentation members
// it owns, through that owner. Every operand is read as its row says, also when the
// instruction then does nothing.

#include "game/vm/BaseAppVCPU.h"

#include <cstdint>
#include <string_view>

class CNovelSystem;
class IBGMManagerPort;
class ILoopSEManagerPort;
class IRendererPort;
class ISnapImagePort;

class CVCPUBaseNovel : public CBaseAppVCPU {
public:
    // The loop slots the instructions address; others do nothing.
    static constexpr uint32_t kLoopSlots = 16;

    CVCPUBaseNovel();

    void SetBGMManagerPort(IBGMManagerPort* port) { m_pBGMManager = port; }
    void SetLoopSEManagerPort(ILoopSEManagerPort* port) { m_pLoopSEManager = port; }
    IBGMManagerPort* GetBGMManagerPort() const { return m_pBGMManager; }
    ILoopSEManagerPort* GetLoopSEManagerPort() const { return m_pLoopSEManager; }

protected:
    // Loop effects are neither loaded nor started while skipping.
    virtual bool IsSkipActive() { return false; }

private:
    void OpBGMLoad();
    void OpBGMPlay();
    void OpBGMStop();
    void OpBGMSwap();
    void OpBGMFadeOut();
    void OpBGMFadeIn();
    void OpLoopSELoad();
    void OpLoopSEPlay();
    void OpLoopSEStop();
    void OpLoopSEFadeOut();
    void OpLoopSEFadeIn();
    void OpNothing();
    void OpTwoFloats();

    void FadeTrack(int32_t target);
    void FadeSlot(int32_t target);

    IBGMManagerPort* m_pBGMManager = nullptr;
    ILoopSEManagerPort* m_pLoopSEManager = nullptr;
};

class CVCPUNovel : public CVCPUBaseNovel {
public:
    // The factor of the angle instructions: degrees to radians.
    static constexpr float kDegreesToRadians = 0.017453292f;

    // The owner outlives the machine; it is reached only while instructions run.
    explicit CVCPUNovel(CNovelSystem& owner);

    // The core record, then u32 timed-wait frames, u32 message number, u32 flags.
    void Write(QZLib::binary_ostream<256>& out) override;
    // All or nothing, as the core record.
    void Read(QZLib::binary_istream& in, int version) override;

    // The record read aside, for the owner whose record continues after it.
    struct Record {
        CoreRecord core;
        uint32_t timedWait = 0;
        uint32_t messageNumber = 0;
        uint32_t flags = 0;
    };
    Record ReadRecord(QZLib::binary_istream& in, int version);
    void AdoptRecord(Record record);

    // The timed wait the scene starts on its yield.
    uint32_t GetTimedWait() const { return m_timedWait; }
    // Bit 0: waits may be cut short while skipping.
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetMessageNumber() const { return m_messageNumber; }

    // The name of the file now running, nested files included; "" without code.
    std::string_view GetCurrentFileName() const;

    void SetSnapImagePort(ISnapImagePort* port) { m_pSnapImage = port; }
    ISnapImagePort* GetSnapImagePort() const { return m_pSnapImage; }

protected:
    bool IsSkipActive() override;

private:
    void OpTimedWait();
    void OpFlags();
    void OpSetPending();
    void OpClearPending();
    void OpNothing65();
    void OpSendCommand();
    void OpSystemDialog1();
    void OpSystemDialog1Off();
    void OpSystemDialog2();
    void OpSystemDialog2Off();
    void OpSystemDialog3();
    void OpSystemDialog3Off();
    void OpButtonMask();
    void OpExitGame();
    void OpReturnGameStart();
    void OpNormalMode();
    void OpSaveConfig();
    void OpSetFileFlag();
    void OpJumpFileFlag();
    void OpJumpNotFileFlag();
    void OpClearLog();
    void OpSnapScreen();
    void OpSnapLoad();
    void OpDialogOpen();
    void OpDialogClose();
    void OpDialogMove();
    void OpDialogScript();
    void OpTextureLoad();
    void OpTextureLoadAt();
    void OpTextureLoadParts();
    void OpPartsLoad();
    void OpCGAdd();
    void OpJumpCG();
    void OpJumpNotCG();
    void OpTextureSwap();
    void OpRenderBufferSwap();
    void OpMessage();
    void OpMessageClear();
    void OpNothing99();
    void OpMessageNumber();
    void OpSetRead();
    void OpJumpRead();
    void OpJumpNotRead();
    void OpTextBufferText();
    void OpTextBufferClear();
    void OpTextBufferReveal();
    void OpTextBufferRevealOne();
    void OpTextBufferRevealAll();
    void OpVoice();
    void OpVoiceStop();
    void OpRendererSource();
    void OpRendererTable();
    void OpRendererShow();
    void OpRendererPosition();
    void OpRendererScale();
    void OpRendererRoll();
    void OpRendererColor();
    void OpRendererBlend();
    void OpRendererPattern();
    void OpDirectionClear();
    void OpDirectionInt();
    void OpDirectionFloat();
    void OpDirectionStart();
    void OpDirectionKill();
    void OpDirectionFixed();
    void OpDirectionFixedStop();
    void OpChoiceBegin();
    void OpChoiceAdd();
    void OpChoiceDelete();
    void OpChoiceTimeout();
    void OpMovie();

    void SystemDialog(int index);
    void JumpWhen(bool condition, uint32_t address);
    // Renderer r's setter with the next operand, or the next three times factor.
    void RendererWord(void (IRendererPort::*set)(uint32_t));
    void RendererVector(void (IRendererPort::*set)(float, float, float), float factor);

    CNovelSystem& m_owner;
    uint32_t m_timedWait = 0;
    uint32_t m_flags = 0;
    uint32_t m_messageNumber = 0;
    ISnapImagePort* m_pSnapImage = nullptr;
};
