#pragma once
// The hub of the story's presentation. It owns the novel scene's presentation members and the
// novel machine, turns each text instruction into a displayed, logged and voiced line, keeps
// the player's read mode with the auto-advance counter, answers whether the text may advance
// and whether a wait may be cut short, carries the requests of the message window's buttons to
// the scene, and saves the novel state with every game as ("NovelSystem", 0). Held by
// CQZSingleton<CNovelSystem>.
//
// Record: i32 wait kind, i32 message number, the scenario name, u32 button mask, then for each
// of the three system dialogs its script name and a flag byte (strings with their 0 bytes);
// the novel machine's record; then the records of the renderers, the render sources, the
// direction scripts and the choices, each only when that member is built.

#include "game/novel/CharacterInfoManager.h"
#include "game/novel/NovelPorts.h"
#include "game/novel/WordWrapManager.h"
#include "game/sound/VoiceBuffer.h"
#include "game/state/SavedObject.h"
#include "game/vm/VCPUNovel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CConfigDataManager;
class CMessageLogManager;
class CNovelSystem;

// Makes the members of components the game library cannot see, in the order the novel system
// constructs them. Each may answer null: that member is not built. The program installs its
// factory before the first CQZSingleton<CNovelSystem>::GetInstance; tests hand in fakes.
class INovelMemberFactory {
public:
    virtual ~INovelMemberFactory() = default;
    virtual std::unique_ptr<IRendererManagerPort> MakeRendererManager() { return nullptr; }
    virtual std::unique_ptr<IDirectionPort> MakeDirection() { return nullptr; }
    virtual std::unique_ptr<IRenderSourcePort> MakeRenderSources() { return nullptr; }
    virtual std::unique_ptr<IUIWindowManagerPort> MakeWindowManager() { return nullptr; }
    virtual std::unique_ptr<ITextBufferManagerPort> MakeTextBuffers() { return nullptr; }
    virtual std::unique_ptr<IChoicePort> MakeChoices() { return nullptr; }
    // The voice line over the system's own voice buffer, which outlives it.
    virtual std::unique_ptr<IVoiceBufferPort> MakeVoiceBuffer(CVoiceBuffer& /*buffer*/) {
        return nullptr;
    }
    // Once every member is made: the ports of components outside the system, on the system
    // and its machine.
    virtual void InstallPorts(CNovelSystem& /*system*/) {}
};

enum NovelReadMode : int32_t { kReadNormal = 0, kReadAuto = 1, kReadSkip = 2 };
// What the scene waits for at the current stop.
enum NovelWaitKind : int32_t { kWaitClick = 0, kWaitTimed = 1, kWaitChoice = 2 };
// Bits of the button mask that the scene's system inputs test.
enum NovelButton : uint32_t {
    kButtonCG = 0x001,
    kButtonSkip = 0x002,
    kButtonLog = 0x008,
    kButtonSystemDialog2 = 0x010,
    kButtonSystemDialog3 = 0x020,
    kButtonSystemDialog1 = 0x200,
};
// The requests for the novel scene.
enum NovelRequest : int32_t {
    kRequestNone = -1,
    kRequestCG = 0,
    kRequestLog = 1,
    kRequestSystemDialog1 = 2,
    kRequestSystemDialog2 = 3,
    kRequestSystemDialog3 = 4,
    kRequestLoad = 5,
};

class CNovelSystem : public ISavedObject<_tagSaveData> {
public:
    // The auto counter never starts below this many frames.
    static constexpr int32_t kMinAutoWait = 10;
    static constexpr int kSystemDialogs = 3;

    struct RenderBufferLayer {
        uint32_t layer;
        uint32_t buffer;
    };
    struct SystemDialog {
        std::string script;
        uint8_t flag = 0;
    };

    // The members come from the installed factory; none without one.
    CNovelSystem();
    explicit CNovelSystem(INovelMemberFactory& factory);
    ~CNovelSystem() override;

    // Before the first GetInstance; null makes no members. The factory outlives the system.
    static void SetMemberFactory(INovelMemberFactory* factory);

    void Save(SaveDataLoader3::save_ostream& out) override { Write(out); }
    // Fields 1 to 11 are read aside and taken only once every record has been read: a
    // malformed record throws SaveDataLoader3::read_error and leaves them as they were.
    void Load(SaveDataLoader3::save_istream& in, int32_t version) override { Read(in, version); }
    void AfterLoad() override;
    void Write(QZLib::binary_ostream<256>& out);
    void Read(QZLib::binary_istream& in, int32_t version);

    // Novel scene entry: every renderer, the UI windows, the text buffers and the render-buffer
    // layers go; no request is pending.
    virtual void Reset();
    // Once per frame: the auto counter counts down to 0.
    virtual void UpdateAutoWait();
    // The story file into the machine at offset 0; false, nothing changed, when it does not
    // load.
    virtual bool LoadScenario(const std::string& name);

    virtual void ClearRenderBufferLayers() { m_layers.clear(); }
    virtual void AddRenderBufferLayer(uint32_t layer, uint32_t buffer) {
        m_layers.push_back({layer, buffer});
    }
    // None beyond the list.
    virtual std::optional<RenderBufferLayer> GetRenderBufferLayer(size_t i) const;
    size_t GetRenderBufferLayerCount() const { return m_layers.size(); }

    virtual void SetWaitKind(int32_t kind) { m_waitKind = kind; }
    virtual int32_t GetWaitKind() const { return m_waitKind; }

    // One text instruction: wrapped, timed for auto mode, logged, laid out and voiced.
    virtual void ShowMessage(std::string_view text, std::string_view key, std::string_view name,
                             std::string_view voice);
    // Empties the message and name buffers.
    virtual void ClearMessage();
    // The auto counter is raised to frames + the auto-mode wait, at least kMinAutoWait, at
    // most INT32_MAX; never lowered.
    virtual void ExtendAutoWait(int64_t frames);
    // The text into the message buffer with one character revealed, the name whole into the
    // name buffer.
    virtual void SetMessageText(std::string_view text, std::string_view name);
    // The line through the speaker's voice settings; a line that plays extends the auto wait
    // by its length.
    virtual void PlayVoice(std::string_view key, std::string_view voice);
    // The newest logged line's voice again, through the same settings; the wait stays.
    virtual void ReplayVoice();
    // One more character of the message buffer; false when all are shown.
    virtual bool RevealNextChar();
    virtual void RevealAllChars();
    virtual void StopVoice();
    // Line width 2w bytes, pull-back width 2(w + x) bytes, and the named-line wrap.
    virtual void SetWordWrap(int32_t width, int32_t extra, bool named);
    virtual void AddNotHeadString(std::string_view text) { m_wordWrap.AddNotHeadString(text); }
    virtual void AddNotTailString(std::string_view text) { m_wordWrap.AddNotTailString(text); }

    virtual void SetNormalMode() { m_readMode = kReadNormal; }
    virtual void SetAutoMode() {
        m_readMode = kReadAuto;
        m_autoCounter = 0;
    }
    virtual void SetSkipMode() { m_readMode = kReadSkip; }
    virtual int32_t GetReadMode() const { return m_readMode; }
    // Skipping on: skip mode, or the skip key held, on read text or with fast skip on. Skip
    // mode falls back to normal at an unread message with fast skip off.
    virtual bool IsSkipActive();
    virtual bool IsAdvanceRequested();
    // The scenario allows it (flags bit 0) and skipping is on.
    virtual bool CanSkipWait();
    virtual bool IsDirectionWaitOver();

    // The message window's buttons: 0 skip, 1 auto, 2 log, 3 replay, 4 system dialog 1, 5 CG
    // view, 6 and 7 system dialogs 2 and 3, 8 and 9 scroll the log; others nothing.
    virtual void SendCommand(uint32_t code);
    virtual void SetButtonMask(uint32_t mask) { m_buttonMask = mask; }
    virtual bool IsButtonEnabled(uint32_t bits) const { return (bits & m_buttonMask) != 0; }
    // Controls 0 to 31 of UI window 0 by mask AND the stored mask; the skip button stays off on
    // unread text with fast skip off.
    virtual void ApplyButtonMask(uint32_t mask);
    // The log row's voice with its speaker's scale, whatever the voice switches say.
    virtual void PlayLogVoice(int32_t row);
    virtual void SetRequest(int32_t request) { m_request = request; }
    // The pending request, which becomes kRequestNone.
    virtual int32_t TakeRequest();
    virtual void SetDialogScript(std::string_view name) { m_dialogScript.assign(name); }
    virtual void SetMovieName(std::string_view name) { m_movieName.assign(name); }
    virtual const std::string& GetMovieName() const { return m_movieName; }

    void ClearNotHeadString() { m_wordWrap.ClearNotHeadString(); }
    void ClearNotTailString() { m_wordWrap.ClearNotTailString(); }
    // The named-line wrap when its flag is set, else the ordinary one; valid until the next
    // wrap.
    const std::string& WrapNamedText(std::string_view text);

    // "void SetTextBufferForMessageWindow(int,int)".
    void SetTextBufferForMessageWindow(uint32_t messageBuffer, uint32_t nameBuffer) {
        m_messageBuffer = messageBuffer;
        m_nameBuffer = nameBuffer;
    }
    uint32_t GetMessageBuffer() const { return m_messageBuffer; }
    uint32_t GetNameBuffer() const { return m_nameBuffer; }

    // Dialogs 0 to 2; others are ignored.
    void SetSystemDialog(int index, std::string_view script);
    void DisableSystemDialog(int index);
    // index 0 to 2.
    const SystemDialog& GetSystemDialog(int index) const { return m_systemDialogs[index]; }

    void SetMessageNumber(int32_t number) { m_messageNumber = number; }
    int32_t GetMessageNumber() const { return m_messageNumber; }
    const std::string& GetScenarioName() const { return m_scenarioName; }
    uint32_t GetButtonMask() const { return m_buttonMask; }
    int32_t GetRequest() const { return m_request; }
    void SetPendingLoadPath(std::string path) { m_pendingLoadPath = std::move(path); }
    const std::string& GetPendingLoadPath() const { return m_pendingLoadPath; }
    const std::string& GetDialogScript() const { return m_dialogScript; }
    bool IsNamedWrap() const { return m_namedWrap != 0; }
    int32_t GetAutoCounter() const { return m_autoCounter; }

    // The name of the file the machine runs now, nested files included; "" without code.
    std::string_view GetCurrentFileName() const { return m_vcpu.GetCurrentFileName(); }
    // Whether the current message (that file, the system's message number) was read.
    bool IsCurrentMessageRead();

    void SetInputPort(IInputPort* port) { m_pInput = port; }

    IRendererManagerPort* GetRendererManager() const { return m_pRenderers.get(); }
    IDirectionPort* GetDirection() const { return m_pDirection.get(); }
    IRenderSourcePort* GetRenderSources() const { return m_pRenderSources.get(); }
    IUIWindowManagerPort* GetWindowManager() const { return m_pWindows.get(); }
    ITextBufferManagerPort* GetTextBuffers() const { return m_pTextBuffers.get(); }
    IChoicePort* GetChoices() const { return m_pChoices.get(); }
    IVoiceBufferPort* GetVoiceBufferPort() const { return m_pVoice.get(); }
    CCharacterInfoManager& GetCharacterInfo() { return m_characters; }
    CVoiceBuffer& GetVoiceBuffer() { return m_voiceBuffer; }
    CVCPUNovel& GetVCPU() { return m_vcpu; }
    const CVCPUNovel& GetVCPU() const { return m_vcpu; }
    CAppWordWrapManager& GetWordWrap() { return m_wordWrap; }

private:
    ITextBufferPort* Buffer(uint32_t index) const;
    // The speaker's settings allow the voice: its entry is set, its switch is 1 and its volume
    // above 0.
    bool VoiceAllowed(const CCharacterInfo& info, CConfigDataManager& config) const;
    // Load and Play at the speaker's volume; false when the line does not load.
    bool StartVoice(const CCharacterInfo& info, std::string_view voice);

    // Members, constructed in this order and destroyed in reverse.
    std::vector<RenderBufferLayer> m_layers;
    std::unique_ptr<IRendererManagerPort> m_pRenderers;
    std::unique_ptr<IDirectionPort> m_pDirection;
    std::unique_ptr<IRenderSourcePort> m_pRenderSources;
    std::unique_ptr<IUIWindowManagerPort> m_pWindows;
    std::unique_ptr<ITextBufferManagerPort> m_pTextBuffers;
    std::unique_ptr<IChoicePort> m_pChoices;
    CCharacterInfoManager m_characters;
    CVoiceBuffer m_voiceBuffer;
    std::unique_ptr<IVoiceBufferPort> m_pVoice;
    CVCPUNovel m_vcpu;
    CAppWordWrapManager m_wordWrap;

    int32_t m_waitKind = kWaitClick;
    int32_t m_readMode = kReadNormal;
    int32_t m_autoCounter = 0;
    uint32_t m_messageBuffer = 0;
    uint32_t m_nameBuffer = 0;
    int32_t m_messageNumber = 0;
    std::string m_scenarioName;
    uint32_t m_buttonMask = 0;
    int32_t m_request = kRequestNone;
    SystemDialog m_systemDialogs[kSystemDialogs];
    std::string m_pendingLoadPath;
    std::string m_dialogScript;
    uint8_t m_namedWrap = 1;
    std::string m_movieName;

    IInputPort* m_pInput = nullptr;
};
