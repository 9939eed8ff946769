/*
 * Runs the novel scene's shared state: the script machine, the current message, voice, read modes,
 * buttons and the saved record. A shown line is wrapped, logged, laid out and voiced in one pass,
 * and its length and voice both feed the counter that auto mode waits on. Skip, auto and normal
 * reading meet in IsAdvanceRequested. The members come from a factory that must be installed
 * before the default constructor runs, and since a member may be null, its uses are guarded.
 */
#include "game/novel/NovelSystem.h"

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/vm/VirtualCode.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int32_t kWhite = 255;

// Not owned; it must outlive its use by the default constructor. While it is null, a plain
// INovelMemberFactory serves instead.
INovelMemberFactory* g_pMemberFactory = nullptr;

INovelMemberFactory& InstalledFactory() {
    static INovelMemberFactory none;
    return g_pMemberFactory != nullptr ? *g_pMemberFactory : none;
}

CConfigDataManager& Config() {
    return *CQZSingleton<CConfigDataManager>::GetInstance();
}

CMessageLogManager& Log() {
    return *CQZSingleton<CMessageLogManager>::GetInstance();
}

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The whole part of a max-volume entry; one below 1 (or not a number) gives 0.
int32_t WholePart(float value) {
    if (!(value >= 1.0f)) {
        return 0;
    }
    // Converting a float of 2^31 or more to int32_t is undefined, so it is held at the maximum.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// Leaves the reveal count to the caller: messages start with one character, names show whole.
void LayOut(ITextBufferPort& buffer, std::string_view text) {
    buffer.Begin();
    buffer.ClearTexture();
    buffer.SetText(text, kWhite, kWhite, kWhite);
    buffer.End();
}

void Empty(ITextBufferPort& buffer) {
    buffer.Begin();
    buffer.ResetChars();
    buffer.ClearTexture();
    buffer.End();
}

} // namespace

CNovelSystem::CNovelSystem() : CNovelSystem(InstalledFactory()) {}

CNovelSystem::CNovelSystem(INovelMemberFactory& factory)
    : m_pRenderers(factory.MakeRendererManager()), m_pDirection(factory.MakeDirection()),
      m_pRenderSources(factory.MakeRenderSources()), m_pWindows(factory.MakeWindowManager()),
      m_pTextBuffers(factory.MakeTextBuffers()), m_pChoices(factory.MakeChoices()),
      m_pVoice(factory.MakeVoiceBuffer(m_voiceBuffer)), m_vcpu(*this) {
    Register("NovelSystem", 0);
    // The log's rows show in the same text buffers.
    Log().SetTextBufferManagerPort(m_pTextBuffers.get());
    // Last, so the factory is handed a system whose members all exist.
    factory.InstallPorts(*this);
}

CNovelSystem::~CNovelSystem() {
    CMessageLogManager* log = CQZSingleton<CMessageLogManager>::PeekInstance();
    // The log is a singleton that may be gone or already point at another system's buffers; only
    // this system's own port is taken back.
    if (log != nullptr && log->GetTextBufferManagerPort() == m_pTextBuffers.get()) {
        log->SetTextBufferManagerPort(nullptr);
    }
}

void CNovelSystem::SetMemberFactory(INovelMemberFactory* factory) {
    g_pMemberFactory = factory;
}

// Persistence.

void CNovelSystem::Write(QZLib::binary_ostream<256>& out) {
    // Read takes the fields in exactly this order. Nothing marks a null member, so saving and
    // loading need the same members present.
    QZLib::WriteLE(out, m_waitKind);
    QZLib::WriteLE(out, m_messageNumber);
    QZLib::WriteCString(out, m_scenarioName);
    QZLib::WriteLE(out, m_buttonMask);
    for (const SystemDialog& dialog : m_systemDialogs) {
        QZLib::WriteCString(out, dialog.script);
        QZLib::WriteLE(out, dialog.flag);
    }
    m_vcpu.Write(out);
    if (m_pRenderers) {
        m_pRenderers->Save(out);
    }
    if (m_pRenderSources) {
        m_pRenderSources->Save(out);
    }
    if (m_pDirection) {
        m_pDirection->Save(out);
    }
    if (m_pChoices) {
        m_pChoices->Save(out);
    }
}

void CNovelSystem::Read(QZLib::binary_istream& in, int32_t version) {
    // The plain fields wait in locals and the machine's record is adopted last, so a read that
    // throws midway leaves them as they were.
    const auto waitKind = QZLib::ReadLE<int32_t>(in);
    const auto messageNumber = QZLib::ReadLE<int32_t>(in);
    std::string scenarioName;
    QZLib::ReadCString(scenarioName, in);
    const auto buttonMask = QZLib::ReadLE<uint32_t>(in);
    SystemDialog dialogs[kSystemDialogs];
    for (SystemDialog& dialog : dialogs) {
        QZLib::ReadCString(dialog.script, in);
        dialog.flag = QZLib::ReadLE<uint8_t>(in);
    }
    CVCPUNovel::Record machine = m_vcpu.ReadRecord(in, version);
    if (m_pRenderers) {
        m_pRenderers->Load(in, version);
    }
    if (m_pRenderSources) {
        m_pRenderSources->Load(in, version);
    }
    if (m_pDirection) {
        m_pDirection->Load(in, version);
    }
    if (m_pChoices) {
        m_pChoices->Load(in, version);
    }
    m_waitKind = waitKind;
    m_messageNumber = messageNumber;
    m_scenarioName = std::move(scenarioName);
    m_buttonMask = buttonMask;
    for (int i = 0; i < kSystemDialogs; ++i) {
        m_systemDialogs[i] = std::move(dialogs[i]);
    }
    m_vcpu.AdoptRecord(std::move(machine));
}

void CNovelSystem::AfterLoad() {
    if (m_pRenderers) {
        m_pRenderers->ReapplyAll();
    }
    SetNormalMode();
    CMessageLogManager& log = Log();
    // Needs the log loaded first, because the message on screen is its newest entry. That text is
    // already wrapped, and SetMessageText shows it without logging it again or playing its voice.
    if (log.GetCount() > 0) {
        SetMessageText(log.GetText(0), log.GetName(0));
        RevealAllChars();
    } else {
        ClearMessage();
    }
}

// Scenario and scene.

void CNovelSystem::Reset() {
    if (m_pRenderers) {
        m_pRenderers->Clear();
    }
    if (m_pWindows) {
        m_pWindows->Reset();
    }
    // Each entry's settings script makes its buffers and layers anew.
    if (m_pTextBuffers) {
        m_pTextBuffers->Clear();
    }
    m_layers.clear();
    m_request = kRequestNone;
}

void CNovelSystem::UpdateAutoWait() {
    if (m_autoCounter > 0) {
        --m_autoCounter;
    }
}

bool CNovelSystem::LoadScenario(const std::string& name) {
    // Loaded before anything changes, so a failed load leaves the current scenario in place.
    VirtualCodePtr code = LoadVirtualCode(name);
    if (!code) {
        return false;
    }
    m_vcpu.SetCode(std::move(code));
    m_vcpu.Jump(0);
    // Read flags are looked up by file name and message number, so numbering restarts with each
    // scenario.
    m_messageNumber = 0;
    m_scenarioName = name;
    return true;
}

std::optional<CNovelSystem::RenderBufferLayer> CNovelSystem::GetRenderBufferLayer(size_t i) const {
    if (i >= m_layers.size()) {
        return std::nullopt;
    }
    return m_layers[i];
}

// The text path.

ITextBufferPort* CNovelSystem::Buffer(uint32_t index) const {
    // A larger index would turn negative in the cast, so it counts as no buffer.
    if (!m_pTextBuffers || index > uint32_t(INT32_MAX)) {
        return nullptr;
    }
    return m_pTextBuffers->GetBuffer(int32_t(index));
}

const std::string& CNovelSystem::WrapNamedText(std::string_view text) {
    return m_namedWrap != 0 ? m_wordWrap.WrapNamed(text) : m_wordWrap.Wrap(text);
}

void CNovelSystem::ShowMessage(std::string_view text, std::string_view key, std::string_view name,
                               std::string_view voice) {
    const std::string wrapped(name.empty() ? m_wordWrap.Wrap(text) : WrapNamedText(text));
    const int64_t interval = Config().GetCharDrawInterval();
    // Text is code page 932, where a full-width character takes two bytes, so half the size
    // approximates the character count. At interval 3, 40 bytes ask for 60 frames.
    ExtendAutoWait(interval * int64_t(wrapped.size() / 2));
    Log().GetRing().Push().Set(name, key, wrapped, voice);
    SetMessageText(wrapped, name);
    PlayVoice(key, voice);
}

void CNovelSystem::ClearMessage() {
    if (ITextBufferPort* message = Buffer(m_messageBuffer)) {
        Empty(*message);
    }
    if (ITextBufferPort* name = Buffer(m_nameBuffer)) {
        Empty(*name);
    }
}

// Only ever raises the counter, so the longest demand wins. With an auto wait of 90 and a minimum
// no higher than 150, 60 text frames give 150; a 200-frame voice then raises it to 290, while a
// 30-frame voice changes nothing.
void CNovelSystem::ExtendAutoWait(int64_t frames) {
    // Content gives both terms: the sum is taken whole and held to int32.
    const int64_t sum =
        std::clamp<int64_t>(frames, INT32_MIN, INT32_MAX) + int64_t(Config().GetAutoModeWait());
    const int32_t wait = std::max(Saturate(sum), kMinAutoWait);
    if (m_autoCounter < wait) {
        m_autoCounter = wait;
    }
}

void CNovelSystem::SetMessageText(std::string_view text, std::string_view name) {
    if (ITextBufferPort* message = Buffer(m_messageBuffer)) {
        LayOut(*message, text);
        message->SetRevealCount(1);
    }
    if (ITextBufferPort* nameBuffer = Buffer(m_nameBuffer)) {
        LayOut(*nameBuffer, name);
        nameBuffer->RevealAll();
    }
}

// False means nothing is left to reveal. After SetMessageText, ten characters take nine true
// calls, and the tenth returns false.
bool CNovelSystem::RevealNextChar() {
    ITextBufferPort* message = Buffer(m_messageBuffer);
    if (message == nullptr) {
        return false;
    }
    const uint32_t revealed = message->GetRevealCount();
    if (revealed >= message->GetCharCount()) {
        return false;
    }
    message->SetRevealCount(revealed + 1);
    return true;
}

void CNovelSystem::RevealAllChars() {
    // What revealing one character at a time until none is left comes to.
    ITextBufferPort* message = Buffer(m_messageBuffer);
    if (message == nullptr) {
        return;
    }
    const uint32_t count = message->GetCharCount();
    // A count already past the end, such as 0xFFFFFFFF for all, is not lowered.
    if (message->GetRevealCount() < count) {
        message->SetRevealCount(count);
    }
}

void CNovelSystem::SetWordWrap(int32_t width, int32_t extra, bool named) {
    // Doubled in 64 bits so large script values cannot overflow: width 20 with extra 2 gives 40
    // and 44.
    m_wordWrap.SetWidths(2 * int64_t(width), 2 * (int64_t(width) + extra));
    m_namedWrap = named ? 1 : 0;
}

// Voice.

bool CNovelSystem::VoiceAllowed(const CCharacterInfo& info, CConfigDataManager& config) const {
    return info.IsSet() && config.GetConfigValue(info.GetEnableConfigIndex()) == 1 &&
           config.GetConfigValue(info.GetVolumeConfigIndex()) > 0;
}

// Does not ask whether the voice is allowed; callers decide that. A player value of 70 against a
// maximum of 100.0 plays at 70/100.
bool CNovelSystem::StartVoice(const CCharacterInfo& info, std::string_view voice) {
    if (!m_pVoice || !m_pVoice->Load(voice)) {
        return false;
    }
    CConfigDataManager& config = Config();
    const int32_t numerator = config.GetConfigValue(info.GetVolumeConfigIndex());
    const int32_t denominator = WholePart(config.GetMaxVolume(info.GetMaxVolumeIndex()));
    m_pVoice->Play(numerator, denominator);
    return true;
}

void CNovelSystem::PlayVoice(std::string_view key, std::string_view voice) {
    const CCharacterInfo& info = m_characters.GetInfo(std::string(key));
    if (!VoiceAllowed(info, Config())) {
        return;
    }
    if (StartVoice(info, voice)) {
        // A true result from StartVoice means m_pVoice exists and holds this line, so its length
        // is valid.
        ExtendAutoWait(m_pVoice->GetLengthFrames());
    }
}

void CNovelSystem::ReplayVoice() {
    CMessageLogManager& log = Log();
    if (!log.HasVoice(0)) {
        return;
    }
    const CMessageLogManager::LogInfo& newest = log.GetRing().At(0);
    const CCharacterInfo& info = m_characters.GetInfo(newest.key);
    // Same permission test as PlayVoice, but a replay does not extend the auto wait.
    if (VoiceAllowed(info, Config())) {
        StartVoice(info, newest.voice);
    }
}

void CNovelSystem::PlayLogVoice(int32_t row) {
    CMessageLogManager& log = Log();
    if (!log.HasRowVoice(row)) {
        return;
    }
    const CCharacterInfo& info = m_characters.GetInfo(log.GetRowKey(row));
    // Asks only that the character's entry be set; unlike ReplayVoice, it does not test the voice
    // switch or volume here.
    if (info.IsSet()) {
        StartVoice(info, log.GetRowVoice(row));
    }
}

void CNovelSystem::StopVoice() {
    if (m_pVoice) {
        m_pVoice->Stop();
    }
}

// Read modes and waits.

bool CNovelSystem::IsCurrentMessageRead() {
    return Config().GetReadedFlags().IsRead(std::string(GetCurrentFileName()),
                                            uint32_t(m_messageNumber));
}

// This query can change the mode: on an unread message with fast skip off, it ends skip mode and
// answers false even while the skip key is held. Otherwise either skip mode or the held key is
// enough.
bool CNovelSystem::IsSkipActive() {
    if (Config().GetConfigValue(CFG_ENABLE_FAST_SKIP) == 0 && !IsCurrentMessageRead()) {
        if (m_readMode == kReadSkip) {
            SetNormalMode();
        }
        return false;
    }
    if (m_readMode == kReadSkip) {
        return true;
    }
    return m_pInput != nullptr && m_pInput->IsSkipHeld();
}

bool CNovelSystem::IsAdvanceRequested() {
    if (IsSkipActive()) {
        return true;
    }
    // Read after IsSkipActive, which may just have ended skip mode.
    switch (m_readMode) {
    case kReadNormal:
        return m_pInput != nullptr && m_pInput->IsNext();
    case kReadAuto:
        return m_autoCounter == 0;
    default:
        return true;
    }
}

bool CNovelSystem::CanSkipWait() {
    // Bit 0 of the machine's flags permits skipping. While it is clear, IsSkipActive is not
    // called, so its change of mode does not happen either.
    return (m_vcpu.GetFlags() & 1u) != 0 && IsSkipActive();
}

bool CNovelSystem::IsDirectionWaitOver() {
    return CanSkipWait() || !m_pDirection || !m_pDirection->IsDynamicRunning();
}

// Buttons and requests.

void CNovelSystem::SendCommand(uint32_t code) {
    switch (code) {
    case 0:
        SetSkipMode();
        break;
    case 1:
        SetAutoMode();
        break;
    case 2:
        SetRequest(kRequestLog);
        break;
    case 3:
        ReplayVoice();
        break;
    case 4:
        SetRequest(kRequestSystemDialog1);
        break;
    case 5:
        SetRequest(kRequestCG);
        break;
    case 6:
        SetRequest(kRequestSystemDialog2);
        break;
    case 7:
        SetRequest(kRequestSystemDialog3);
        break;
    case 8:
        // Negative moves toward the newest entry, positive toward the oldest.
        Log().ScrollBy(-1);
        break;
    case 9:
        Log().ScrollBy(1);
        break;
    default:
        break;
    }
}

void CNovelSystem::ApplyButtonMask(uint32_t mask) {
    // A button needs both masks: 0b0111 against 0b0101 leaves bits 0 and 2.
    uint32_t allowed = mask & m_buttonMask;
    // The same condition that refuses skipping in IsSkipActive, so the button matches what it can
    // do.
    if (Config().GetConfigValue(CFG_ENABLE_FAST_SKIP) == 0 && !IsCurrentMessageRead()) {
        allowed &= ~uint32_t(kButtonSkip);
    }
    IUIWindowPort* window = m_pWindows ? m_pWindows->FindWindow(0) : nullptr;
    if (window == nullptr) {
        return;
    }
    // Bit n drives control n of window 0, and clear bits actively disable theirs.
    for (int32_t id = 0; id < 32; ++id) {
        window->EnableControl(id, (allowed >> id & 1u) != 0);
    }
}

// Hands each request over once; a second call gives kRequestNone until another is set.
int32_t CNovelSystem::TakeRequest() {
    const int32_t request = m_request;
    m_request = kRequestNone;
    return request;
}

void CNovelSystem::SetSystemDialog(int index, std::string_view script) {
    if (index >= 0 && index < kSystemDialogs) {
        m_systemDialogs[index].script.assign(script);
        m_systemDialogs[index].flag = 1;
    }
}

void CNovelSystem::DisableSystemDialog(int index) {
    if (index >= 0 && index < kSystemDialogs) {
        // The script text stays and is still saved; only the flag drops.
        m_systemDialogs[index].flag = 0;
    }
}
