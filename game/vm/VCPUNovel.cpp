/*
 * Instruction handlers for the novel machine, entered through two tables that give each handler
 * its opcode number. A handler first reads all its operands from the code, in the order they are
 * stored, and only then checks that its target exists. Reading is what moves the code pointer on,
 * so an operand left unread would be run as the next instruction. Most handlers then pass the
 * values to a port or to the owning novel system. The rest change machine state: the timed wait,
 * the flags, the message number and the code pointer, which conditional jumps move through
 * JumpWhen.
 */
#include "game/vm/VCPUNovel.h"

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelPorts.h"
#include "game/novel/NovelSystem.h"
#include "game/state/ConfigDataManager.h"

#include <climits>
#include <iterator>
#include <string>

namespace {

// The level a fade-in ends at, 65536; a fade-out ends at 0. Both go to StartFade as its target.
constexpr int32_t kFullVolume = 0x10000;
// Used for each of the three colour values of text set by OpTextBufferText.
constexpr int32_t kWhite = 255;

// Fetched anew on each call, so no handler keeps a pointer to the manager between instructions.
CConfigDataManager& Config() {
    return *CQZSingleton<CConfigDataManager>::GetInstance();
}

} // namespace

// Music and loop effects: 44 to 60.

CVCPUBaseNovel::CVCPUBaseNovel() : CBaseAppVCPU(VmMachine::Novel) {
    using Op = void (CVCPUBaseNovel::*)();
    // The position in this table is the opcode: entry 0 is 44, entry 6 (OpLoopSELoad) is 50 and
    // the last, entry 16, is 60. An entry put in or taken out in the middle renumbers all that
    // follow, and stored code would then run the wrong handlers. The numbers without an effect
    // keep their rows for that reason.
    static constexpr Op kOps[] = {
        &CVCPUBaseNovel::OpBGMLoad,      &CVCPUBaseNovel::OpBGMPlay,
        &CVCPUBaseNovel::OpBGMStop,      &CVCPUBaseNovel::OpBGMSwap,
        &CVCPUBaseNovel::OpBGMFadeOut,   &CVCPUBaseNovel::OpBGMFadeIn,
        &CVCPUBaseNovel::OpLoopSELoad,   &CVCPUBaseNovel::OpLoopSEPlay,
        &CVCPUBaseNovel::OpLoopSEStop,   &CVCPUBaseNovel::OpLoopSEFadeOut,
        &CVCPUBaseNovel::OpLoopSEFadeIn, &CVCPUBaseNovel::OpNothing,
        &CVCPUBaseNovel::OpTwoFloats,    &CVCPUBaseNovel::OpTwoFloats,
        &CVCPUBaseNovel::OpTwoFloats,    &CVCPUBaseNovel::OpNothing,
        &CVCPUBaseNovel::OpNothing,
    };
    uint32_t number = 44;
    for (Op op : kOps) {
        RegisterOp(number++, op);
    }
}

// Takes no track operand: the file goes to whatever GetOtherTrack returns, whereas play, stop and
// fade name their track through GetTrack.
void CVCPUBaseNovel::OpBGMLoad() {
    std::string_view file = StringOperand();
    if (m_pBGMManager) {
        if (IMusicInfoPort* track = m_pBGMManager->GetOtherTrack()) {
            track->LoadFile(file);
        }
    }
}

// The operands are not stored in the order Play takes them. The code holds volume, the two volume
// indices, loop start, loops, start; Play wants loops, start, loop start, volume. Several of these
// are plain int32_t, so a mix-up would compile without a word.
void CVCPUBaseNovel::OpBGMPlay() {
    const int32_t which = int32_t(Word());
    const int32_t volume = int32_t(Word());
    const int32_t volumeIndex = int32_t(Word());
    const int32_t maxVolumeIndex = int32_t(Word());
    const int32_t loopStartMs = int32_t(Word());
    const int32_t loops = int32_t(Word());
    const int32_t startMs = int32_t(Word());
    if (m_pBGMManager) {
        if (IMusicInfoPort* track = m_pBGMManager->GetTrack(which)) {
            // The indices are set before Play, so the track already has them when it starts.
            track->SetVolumeIndices(volumeIndex, maxVolumeIndex);
            track->Play(loops, startMs, loopStartMs, volume);
        }
    }
}

void CVCPUBaseNovel::OpBGMStop() {
    const int32_t which = int32_t(Word());
    if (m_pBGMManager) {
        if (IMusicInfoPort* track = m_pBGMManager->GetTrack(which)) {
            track->Stop();
        }
    }
}

void CVCPUBaseNovel::OpBGMSwap() {
    if (m_pBGMManager) {
        m_pBGMManager->SwapTracks();
    }
}

// Shared by both music fades, which differ only in the target level. The operands are the track,
// then the length in frames.
void CVCPUBaseNovel::FadeTrack(int32_t target) {
    const int32_t which = int32_t(Word());
    const int32_t frames = int32_t(Word());
    if (m_pBGMManager) {
        if (IMusicInfoPort* track = m_pBGMManager->GetTrack(which)) {
            track->StartFade(frames, target);
        }
    }
}

void CVCPUBaseNovel::OpBGMFadeOut() {
    FadeTrack(0);
}

void CVCPUBaseNovel::OpBGMFadeIn() {
    FadeTrack(kFullVolume);
}

// Both operands are read before the skip test. If the test came first, skipping would leave the
// slot and the file name in the code to be taken for instructions.
void CVCPUBaseNovel::OpLoopSELoad() {
    const uint32_t slot = Word();
    std::string_view file = StringOperand();
    // The slot is compared while still unsigned, so a stored -1 becomes 0xFFFFFFFF and fails the
    // test along with 16 and above. Only 0 to 15 reach the cast to int32_t.
    if (IsSkipActive() || slot >= kLoopSlots || !m_pLoopSEManager) {
        return;
    }
    if (IMusicInfoPort* info = m_pLoopSEManager->GetSlot(int32_t(slot))) {
        info->LoadFile(file);
    }
}

// Does nothing while skipping, like OpLoopSELoad. The two belong together: a slot whose load was
// skipped is not started with whatever file it held before.
void CVCPUBaseNovel::OpLoopSEPlay() {
    const uint32_t slot = Word();
    const int32_t volume = int32_t(Word());
    const int32_t volumeIndex = int32_t(Word());
    const int32_t maxVolumeIndex = int32_t(Word());
    if (IsSkipActive() || slot >= kLoopSlots || !m_pLoopSEManager) {
        return;
    }
    if (IMusicInfoPort* info = m_pLoopSEManager->GetSlot(int32_t(slot))) {
        info->SetVolumeIndices(volumeIndex, maxVolumeIndex);
        info->PlayDefault(volume);
    }
}

// Has no skip test, unlike load and play, so a loop that was running before the skip began can
// still be ended during it.
void CVCPUBaseNovel::OpLoopSEStop() {
    const uint32_t slot = Word();
    if (slot >= kLoopSlots || !m_pLoopSEManager) {
        return;
    }
    if (IMusicInfoPort* info = m_pLoopSEManager->GetSlot(int32_t(slot))) {
        info->Stop();
    }
}

// Shared by both loop effect fades. Like OpLoopSEStop it also works while skipping, so a fade-out
// is not lost.
void CVCPUBaseNovel::FadeSlot(int32_t target) {
    const uint32_t slot = Word();
    const int32_t frames = int32_t(Word());
    if (slot >= kLoopSlots || !m_pLoopSEManager) {
        return;
    }
    if (IMusicInfoPort* info = m_pLoopSEManager->GetSlot(int32_t(slot))) {
        info->StartFade(frames, target);
    }
}

void CVCPUBaseNovel::OpLoopSEFadeOut() {
    FadeSlot(0);
}

void CVCPUBaseNovel::OpLoopSEFadeIn() {
    FadeSlot(kFullVolume);
}

// Stands for 55, 59 and 60, which have no operands to step over.
void CVCPUBaseNovel::OpNothing() {}

// Stands for 56 to 58. The two values are dropped, but reading them takes the pointer to the next
// instruction.
void CVCPUBaseNovel::OpTwoFloats() {
    FloatOperand();
    FloatOperand();
}

// The novel instructions: 61 to 131.

CVCPUNovel::CVCPUNovel(CNovelSystem& owner) : m_owner(owner) {
    using Op = void (CVCPUNovel::*)();
    // As in the base table, position gives the number: entry 0 is 61, entry 36 (OpMessage) is 97
    // and entry 70 (OpMovie) is 131. The base constructor has already registered 44 to 60 by the
    // time this one runs.
    static constexpr Op kOps[] = {
        &CVCPUNovel::OpTimedWait,
        &CVCPUNovel::OpFlags,
        &CVCPUNovel::OpSetPending,
        &CVCPUNovel::OpClearPending,
        &CVCPUNovel::OpNothing65,
        &CVCPUNovel::OpSendCommand,
        &CVCPUNovel::OpSystemDialog1,
        &CVCPUNovel::OpSystemDialog1Off,
        &CVCPUNovel::OpSystemDialog2,
        &CVCPUNovel::OpSystemDialog2Off,
        &CVCPUNovel::OpSystemDialog3,
        &CVCPUNovel::OpSystemDialog3Off,
        &CVCPUNovel::OpButtonMask,
        &CVCPUNovel::OpExitGame,
        &CVCPUNovel::OpReturnGameStart,
        &CVCPUNovel::OpNormalMode,
        &CVCPUNovel::OpSaveConfig,
        &CVCPUNovel::OpSetFileFlag,
        &CVCPUNovel::OpJumpFileFlag,
        &CVCPUNovel::OpJumpNotFileFlag,
        &CVCPUNovel::OpClearLog,
        &CVCPUNovel::OpSnapScreen,
        &CVCPUNovel::OpSnapLoad,
        &CVCPUNovel::OpDialogOpen,
        &CVCPUNovel::OpDialogClose,
        &CVCPUNovel::OpDialogMove,
        &CVCPUNovel::OpDialogScript,
        &CVCPUNovel::OpTextureLoad,
        &CVCPUNovel::OpTextureLoadAt,
        &CVCPUNovel::OpTextureLoadParts,
        &CVCPUNovel::OpPartsLoad,
        &CVCPUNovel::OpCGAdd,
        &CVCPUNovel::OpJumpCG,
        &CVCPUNovel::OpJumpNotCG,
        &CVCPUNovel::OpTextureSwap,
        &CVCPUNovel::OpRenderBufferSwap,
        &CVCPUNovel::OpMessage,
        &CVCPUNovel::OpMessageClear,
        &CVCPUNovel::OpNothing99,
        &CVCPUNovel::OpMessageNumber,
        &CVCPUNovel::OpSetRead,
        &CVCPUNovel::OpJumpRead,
        &CVCPUNovel::OpJumpNotRead,
        &CVCPUNovel::OpTextBufferText,
        &CVCPUNovel::OpTextBufferClear,
        &CVCPUNovel::OpTextBufferReveal,
        &CVCPUNovel::OpTextBufferRevealOne,
        &CVCPUNovel::OpTextBufferRevealAll,
        &CVCPUNovel::OpVoice,
        &CVCPUNovel::OpVoiceStop,
        &CVCPUNovel::OpRendererSource,
        &CVCPUNovel::OpRendererTable,
        &CVCPUNovel::OpRendererShow,
        &CVCPUNovel::OpRendererPosition,
        &CVCPUNovel::OpRendererScale,
        &CVCPUNovel::OpRendererRoll,
        &CVCPUNovel::OpRendererColor,
        &CVCPUNovel::OpRendererBlend,
        &CVCPUNovel::OpRendererPattern,
        &CVCPUNovel::OpDirectionClear,
        &CVCPUNovel::OpDirectionInt,
        &CVCPUNovel::OpDirectionFloat,
        &CVCPUNovel::OpDirectionStart,
        &CVCPUNovel::OpDirectionKill,
        &CVCPUNovel::OpDirectionFixed,
        &CVCPUNovel::OpDirectionFixedStop,
        &CVCPUNovel::OpChoiceBegin,
        &CVCPUNovel::OpChoiceAdd,
        &CVCPUNovel::OpChoiceDelete,
        &CVCPUNovel::OpChoiceTimeout,
        &CVCPUNovel::OpMovie,
    };
    // 71 entries are expected. This catches a row that is missing or added, but not two rows that
    // changed places.
    static_assert(std::size(kOps) == 131 - 61 + 1);
    uint32_t number = 61;
    for (Op op : kOps) {
        RegisterOp(number++, op);
    }
    // Comes last, once both constructors have registered their rows; any earlier, the rows still
    // to come would not be in the table.
    CheckOpTable();
}

// The order written here is the record format and differs from the order the members are declared
// in, where the flags come before the message number. ReadRecord must take the words back in the
// same order.
void CVCPUNovel::Write(QZLib::binary_ostream<256>& out) {
    CBaseAppVCPU::Write(out);
    QZLib::WriteLE(out, m_timedWait);
    QZLib::WriteLE(out, m_messageNumber);
    QZLib::WriteLE(out, m_flags);
}

// Fills a local record, so a read that throws midway leaves the timed wait, message number and
// flags of the machine as they were.
CVCPUNovel::Record CVCPUNovel::ReadRecord(QZLib::binary_istream& in, int version) {
    Record record;
    record.core = ReadCore(in, version);
    record.timedWait = QZLib::ReadLE<uint32_t>(in);
    record.messageNumber = QZLib::ReadLE<uint32_t>(in);
    record.flags = QZLib::ReadLE<uint32_t>(in);
    return record;
}

// The second half of Read, split off so that an owner can read the rest of its own record first
// and adopt only when everything has arrived. The record is taken by value so that the core part
// can be moved on.
void CVCPUNovel::AdoptRecord(Record record) {
    AdoptCore(std::move(record.core));
    m_timedWait = record.timedWait;
    m_messageNumber = record.messageNumber;
    m_flags = record.flags;
}

void CVCPUNovel::Read(QZLib::binary_istream& in, int version) {
    AdoptRecord(ReadRecord(in, version));
}

// Gives a view, not a copy. The handlers below build a std::string from it at once and do not keep
// the view.
std::string_view CVCPUNovel::GetCurrentFileName() const {
    const VirtualCodePtr& code = GetPointer().GetCode();
    return code ? std::string_view(code->GetName()) : std::string_view();
}

// Replaces the base answer, which is always false, so the loop effect handlers of the base class
// follow the owner's skip state.
bool CVCPUNovel::IsSkipActive() {
    return m_owner.IsSkipActive();
}

// Callers read the address before they get here, whatever the condition. When it is false the
// pointer therefore already stands at the next instruction, and the code simply runs on.
void CVCPUNovel::JumpWhen(bool condition, uint32_t address) {
    if (condition) {
        m_pointer.Jump(address);
    }
}

// 61-66: waits, the pending call, commands.

void CVCPUNovel::OpTimedWait() {
    m_timedWait = Word();
}

// Replaces the whole word; bits set by an earlier instruction are not kept.
void CVCPUNovel::OpFlags() {
    m_flags = Word();
}

// Only notes the target in the innermost level of the pointer. Nothing jumps until CallPending is
// used on it.
void CVCPUNovel::OpSetPending() {
    m_pointer.SetPendingCall(Word());
}

void CVCPUNovel::OpClearPending() {
    m_pointer.ClearPendingCall();
}

void CVCPUNovel::OpNothing65() {}

void CVCPUNovel::OpSendCommand() {
    m_owner.SendCommand(Word());
}

// 67-77: system dialogs, the button mask, the application, read modes.

void CVCPUNovel::SystemDialog(int index) {
    m_owner.SetSystemDialog(index, StringOperand());
}

void CVCPUNovel::OpSystemDialog1() {
    SystemDialog(0);
}

void CVCPUNovel::OpSystemDialog1Off() {
    m_owner.DisableSystemDialog(0);
}

void CVCPUNovel::OpSystemDialog2() {
    SystemDialog(1);
}

void CVCPUNovel::OpSystemDialog2Off() {
    m_owner.DisableSystemDialog(1);
}

void CVCPUNovel::OpSystemDialog3() {
    SystemDialog(2);
}

void CVCPUNovel::OpSystemDialog3Off() {
    m_owner.DisableSystemDialog(2);
}

void CVCPUNovel::OpButtonMask() {
    m_owner.SetButtonMask(Word());
}

// Only asks the application to close; the handler returns as usual afterwards.
void CVCPUNovel::OpExitGame() {
    if (IAppPort* app = GetAppPort()) {
        app->RequestClose();
    }
}

void CVCPUNovel::OpReturnGameStart() {
    if (IAppPort* app = GetAppPort()) {
        app->RequestReset();
    }
}

// The operand is a mask of the modes to leave: bit 0 for skip, bit 1 for auto. With 1 an auto
// reader stays in auto, with 3 either mode ends, and with 0 nothing happens.
void CVCPUNovel::OpNormalMode() {
    const uint32_t modes = Word();
    const int32_t mode = m_owner.GetReadMode();
    if (((modes & 1u) != 0 && mode == kReadSkip) || ((modes & 2u) != 0 && mode == kReadAuto)) {
        m_owner.SetNormalMode();
    }
}

void CVCPUNovel::OpSaveConfig() {
    if (IAppPort* app = GetAppPort()) {
        app->SaveConfigFile();
    }
}

// 78-83: read flags of the file, the log, the snap image.

void CVCPUNovel::OpSetFileFlag() {
    Config().GetReadedFlags().SetFileFlag(std::string(GetCurrentFileName()));
}

// The name is stored before the address and must be read first. It is copied into a std::string
// for the lookup.
void CVCPUNovel::OpJumpFileFlag() {
    std::string file(StringOperand());
    const uint32_t address = Word();
    JumpWhen(Config().GetReadedFlags().GetFileFlag(file) != 0, address);
}

// The exact opposite of OpJumpFileFlag: it jumps when the flag is 0. The operands are the same.
void CVCPUNovel::OpJumpNotFileFlag() {
    std::string file(StringOperand());
    const uint32_t address = Word();
    JumpWhen(Config().GetReadedFlags().GetFileFlag(file) == 0, address);
}

// Entries and row buffers are cleared by separate calls; with only the first, the row buffers
// would keep their old content.
void CVCPUNovel::OpClearLog() {
    CMessageLogManager* log = CQZSingleton<CMessageLogManager>::GetInstance();
    log->ClearEntries();
    log->ClearRowBuffers();
}

void CVCPUNovel::OpSnapScreen() {
    if (m_pSnapImage) {
        m_pSnapImage->SetFileFlag(0);
    }
}

void CVCPUNovel::OpSnapLoad() {
    std::string_view file = StringOperand();
    if (m_pSnapImage) {
        m_pSnapImage->LoadFromFile(file);
    }
}

// 84-87: UI windows and the dialog script.

void CVCPUNovel::OpDialogOpen() {
    const int32_t id = int32_t(Word());
    std::string_view script = StringOperand();
    const float x = FloatOperand();
    const float y = FloatOperand();
    const float z = FloatOperand();
    const int32_t layer = int32_t(Word());
    if (IUIWindowManagerPort* windows = m_owner.GetWindowManager()) {
        windows->OpenDialog(id, script, x, y, z, layer);
    }
}

void CVCPUNovel::OpDialogClose() {
    const int32_t id = int32_t(Word());
    if (IUIWindowManagerPort* windows = m_owner.GetWindowManager()) {
        windows->CloseDialog(id);
    }
}

void CVCPUNovel::OpDialogMove() {
    const int32_t id = int32_t(Word());
    const float x = FloatOperand();
    const float y = FloatOperand();
    const float z = FloatOperand();
    IUIWindowManagerPort* windows = m_owner.GetWindowManager();
    // Covers both a missing manager and an id with no window: either gives null, and the move is
    // dropped.
    if (IUIWindowPort* window = windows ? windows->FindWindow(id) : nullptr) {
        window->SetPosition(x, y, z);
    }
}

void CVCPUNovel::OpDialogScript() {
    m_owner.SetDialogScript(StringOperand());
}

// 88-96: render sources and the CG-shown set.

void CVCPUNovel::OpTextureLoad() {
    const uint32_t index = Word();
    std::string_view file = StringOperand();
    IRenderSourcePort* sources = m_owner.GetRenderSources();
    if (ISingleTexturePort* source = sources ? sources->GetSingle(index) : nullptr) {
        source->Load(file, sources->AlphaTextureFormat(), nullptr);
    }
}

void CVCPUNovel::OpTextureLoadAt() {
    const uint32_t index = Word();
    std::string_view file = StringOperand();
    // The values in a braced list are evaluated from left to right, so the first stored float is
    // origin[0]. As two arguments of one function call their order would not be fixed. The array
    // is local and lasts only until the handler returns.
    const float origin[2] = {FloatOperand(), FloatOperand()};
    IRenderSourcePort* sources = m_owner.GetRenderSources();
    if (ISingleTexturePort* source = sources ? sources->GetSingle(index) : nullptr) {
        source->Load(file, sources->AlphaTextureFormat(), origin);
    }
}

// Differs from OpPartsLoad in its target: this one fills a single texture, the other a parts
// texture. Both read index, file and parts alike, but the calls take the format in different
// places, last here and in the middle there.
void CVCPUNovel::OpTextureLoadParts() {
    const uint32_t index = Word();
    std::string_view file = StringOperand();
    std::string_view parts = StringOperand();
    IRenderSourcePort* sources = m_owner.GetRenderSources();
    if (ISingleTexturePort* source = sources ? sources->GetSingle(index) : nullptr) {
        source->LoadWithParts(file, parts, sources->AlphaTextureFormat());
    }
}

void CVCPUNovel::OpPartsLoad() {
    const uint32_t index = Word();
    std::string_view file = StringOperand();
    std::string_view parts = StringOperand();
    IRenderSourcePort* sources = m_owner.GetRenderSources();
    if (IPartsTexturePort* source = sources ? sources->GetParts(index) : nullptr) {
        source->Load(file, sources->AlphaTextureFormat(), parts);
    }
}

// Adds a name to the shown set in the config data, which OpJumpCG and OpJumpNotCG test.
void CVCPUNovel::OpCGAdd() {
    Config().GetCGShownFlags().Add(std::string(StringOperand()));
}

void CVCPUNovel::OpJumpCG() {
    std::string name(StringOperand());
    const uint32_t address = Word();
    JumpWhen(Config().GetCGShownFlags().Contains(name), address);
}

void CVCPUNovel::OpJumpNotCG() {
    std::string name(StringOperand());
    const uint32_t address = Word();
    JumpWhen(!Config().GetCGShownFlags().Contains(name), address);
}

// Both indices are read before the null test, and they go to the render sources unchanged.
void CVCPUNovel::OpTextureSwap() {
    const uint32_t i = Word();
    const uint32_t j = Word();
    if (IRenderSourcePort* sources = m_owner.GetRenderSources()) {
        sources->SwapSingle(i, j);
    }
}

void CVCPUNovel::OpRenderBufferSwap() {
    const uint32_t i = Word();
    const uint32_t j = Word();
    if (IRenderSourcePort* sources = m_owner.GetRenderSources()) {
        sources->SwapRenderBuffers(i, j);
    }
}

// 97-110: the message, read flags of messages, text buffers, the voice.

void CVCPUNovel::OpMessage() {
    // The name first and the text last; ShowMessage takes the text first.
    std::string_view name = StringOperand();
    // Each operand gets its own local because C++ does not fix the order in which function
    // arguments are evaluated. Written inside the call, the four reads could hand the name to the
    // text.
    std::string_view key = StringOperand();
    std::string_view voice = StringOperand();
    std::string_view text = StringOperand();
    m_owner.ShowMessage(text, key, name, voice);
}

void CVCPUNovel::OpMessageClear() {
    m_owner.ClearMessage();
}

// Drops one word, unlike OpNothing65, which has no operand to pass over.
void CVCPUNovel::OpNothing99() {
    Word();
}

// Keeps its own copy besides telling the owner: OpSetRead uses it later, and it is saved with the
// machine.
void CVCPUNovel::OpMessageNumber() {
    m_messageNumber = Word();
    m_owner.SetMessageNumber(int32_t(m_messageNumber));
}

// Marks the pair of running file and last message number, so OpMessageNumber has to run first. If
// 12 was set last, message 12 of this file becomes read; with no number set yet it would be
// message 0.
void CVCPUNovel::OpSetRead() {
    Config().GetReadedFlags().SetRead(std::string(GetCurrentFileName()), m_messageNumber);
}

// Tests the message given as an operand, not m_messageNumber, but always in the running file. A
// story can so look ahead at message 13 while 12 is current.
void CVCPUNovel::OpJumpRead() {
    const uint32_t message = Word();
    const uint32_t address = Word();
    JumpWhen(Config().GetReadedFlags().IsRead(std::string(GetCurrentFileName()), message), address);
}

void CVCPUNovel::OpJumpNotRead() {
    const uint32_t message = Word();
    const uint32_t address = Word();
    JumpWhen(!Config().GetReadedFlags().IsRead(std::string(GetCurrentFileName()), message),
             address);
}

namespace {

// Finds a text buffer, or null when there is no manager or the index does not fit an int32_t.
// Without the range test 0x80000000 would turn negative in the cast.
ITextBufferPort* TextBuffer(CNovelSystem& owner, uint32_t index) {
    ITextBufferManagerPort* buffers = owner.GetTextBuffers();
    if (buffers == nullptr || index > uint32_t(INT32_MAX)) {
        return nullptr;
    }
    return buffers->GetBuffer(int32_t(index));
}

} // namespace

// The mode says how the text is prepared: 0 takes it as it is, 1 wraps it, 2 wraps it as text with
// a name. Any other mode leaves the string empty, so the buffer is cleared and set to "".
void CVCPUNovel::OpTextBufferText() {
    const uint32_t index = Word();
    std::string_view source = StringOperand();
    const uint32_t mode = Word();
    ITextBufferPort* buffer = TextBuffer(m_owner, index);
    // Leaves before the wrapping work, but only after all three operands have been read.
    if (buffer == nullptr) {
        return;
    }
    std::string text;
    switch (mode) {
    case 0:
        text.assign(source);
        break;
    case 1:
        text = m_owner.GetWordWrap().Wrap(source);
        break;
    case 2:
        text = m_owner.WrapNamedText(source);
        break;
    default:
        break;
    }
    // The texture is cleared before the new text is set, so that the clearing cannot wipe it.
    // Begin and End enclose both steps, as in OpTextBufferClear.
    buffer->Begin();
    buffer->ClearTexture();
    buffer->SetText(text, kWhite, kWhite, kWhite);
    buffer->End();
}

// Resets the characters as well as the texture, so the buffer does not keep the old text behind an
// empty picture.
void CVCPUNovel::OpTextBufferClear() {
    if (ITextBufferPort* buffer = TextBuffer(m_owner, Word())) {
        buffer->Begin();
        buffer->ResetChars();
        buffer->ClearTexture();
        buffer->End();
    }
}

void CVCPUNovel::OpTextBufferReveal() {
    const uint32_t index = Word();
    const uint32_t count = Word();
    if (ITextBufferPort* buffer = TextBuffer(m_owner, index)) {
        buffer->SetRevealCount(count);
    }
}

void CVCPUNovel::OpTextBufferRevealOne() {
    if (ITextBufferPort* buffer = TextBuffer(m_owner, Word())) {
        // Unsigned: a buffer showing all (0xFFFFFFFF) stays so.
        const uint32_t revealed = buffer->GetRevealCount();
        // With 5 characters and 4 shown the count becomes 5; the next run finds 5 < 5 false and
        // leaves it. The test also keeps 0xFFFFFFFF from wrapping round to 0 on the addition.
        if (revealed < buffer->GetCharCount()) {
            buffer->SetRevealCount(revealed + 1);
        }
    }
}

void CVCPUNovel::OpTextBufferRevealAll() {
    const uint32_t index = Word();
    // A second operand is stored but not used; it is read only to pass over it.
    Word();
    if (ITextBufferPort* buffer = TextBuffer(m_owner, index)) {
        buffer->RevealAll();
    }
}

void CVCPUNovel::OpVoice() {
    std::string_view key = StringOperand();
    std::string_view voice = StringOperand();
    m_owner.PlayVoice(key, voice);
}

void CVCPUNovel::OpVoiceStop() {
    m_owner.StopVoice();
}

// 111-119: renderers.

namespace {

// Gives null both without a manager and when the manager returns none, so callers need a single
// test.
IRendererPort* Renderer(CNovelSystem& owner, uint32_t id) {
    IRendererManagerPort* renderers = owner.GetRendererManager();
    return renderers != nullptr ? renderers->GetRenderer(id) : nullptr;
}

} // namespace

// Serves the handlers whose operands are an id and one unsigned word; the setter to call comes in
// as a member pointer.
void CVCPUNovel::RendererWord(void (IRendererPort::*set)(uint32_t)) {
    const uint32_t id = Word();
    const uint32_t value = Word();
    if (IRendererPort* renderer = Renderer(m_owner, id)) {
        (renderer->*set)(value);
    }
}

// Reads x, y and z in separate statements to keep their stored order. The factor is applied to all
// three: the roll turns 180 into about 3.14159, while position and scale pass 1.
void CVCPUNovel::RendererVector(void (IRendererPort::*set)(float, float, float), float factor) {
    const uint32_t id = Word();
    const float x = FloatOperand() * factor;
    const float y = FloatOperand() * factor;
    const float z = FloatOperand() * factor;
    if (IRendererPort* renderer = Renderer(m_owner, id)) {
        (renderer->*set)(x, y, z);
    }
}

void CVCPUNovel::OpRendererSource() {
    RendererWord(&IRendererPort::SetSource);
}

void CVCPUNovel::OpRendererTable() {
    RendererWord(&IRendererPort::SetRegistTable);
}

void CVCPUNovel::OpRendererShow() {
    const uint32_t id = Word();
    const uint32_t on = Word();
    if (IRendererPort* renderer = Renderer(m_owner, id)) {
        // Only exactly 1 shows the renderer; 0 and any other value, such as 2, hide it.
        renderer->SetRendering(on == 1);
    }
}

void CVCPUNovel::OpRendererPosition() {
    RendererVector(&IRendererPort::SetPosition, 1.0f);
}

void CVCPUNovel::OpRendererScale() {
    RendererVector(&IRendererPort::SetScale, 1.0f);
}

void CVCPUNovel::OpRendererRoll() {
    RendererVector(&IRendererPort::SetRoll, kDegreesToRadians);
}

// Reads four floats, so it cannot go through RendererVector, which handles three.
void CVCPUNovel::OpRendererColor() {
    const uint32_t id = Word();
    const float r = FloatOperand();
    const float g = FloatOperand();
    const float b = FloatOperand();
    const float a = FloatOperand();
    if (IRendererPort* renderer = Renderer(m_owner, id)) {
        renderer->SetColor(r, g, b, a);
    }
}

void CVCPUNovel::OpRendererBlend() {
    const uint32_t id = Word();
    const uint32_t preset = Word();
    // Only presets 0 and 1 go on to the renderer. Another value is reported with the file it
    // stands in and leaves the blend state unchanged. The id has been read by then, so the next
    // instruction still starts at the right place.
    if (preset > 1) {
        // The name is a view without a promised end mark, so a temporary std::string supplies one
        // for %s. It lives until the Report call is done.
        Faults().Report(VmFault::Operand, "blend state %u of renderer %u in [%s]; only 0 and 1",
                        preset, id, std::string(GetCurrentFileName()).c_str());
        return;
    }
    if (IRendererPort* renderer = Renderer(m_owner, id)) {
        renderer->SetBlendRenderState(preset);
    }
}

void CVCPUNovel::OpRendererPattern() {
    RendererWord(&IRendererPort::SetPatNo);
}

// 120-126: direction scripts.

void CVCPUNovel::OpDirectionClear() {
    if (IDirectionPort* direction = m_owner.GetDirection()) {
        direction->ClearParams();
    }
}

void CVCPUNovel::OpDirectionInt() {
    const int32_t value = int32_t(Word());
    if (IDirectionPort* direction = m_owner.GetDirection()) {
        direction->PushInt(value);
    }
}

void CVCPUNovel::OpDirectionFloat() {
    const float value = FloatOperand();
    if (IDirectionPort* direction = m_owner.GetDirection()) {
        direction->PushFloat(value);
    }
}

void CVCPUNovel::OpDirectionStart() {
    std::string_view file = StringOperand();
    if (IDirectionPort* direction = m_owner.GetDirection()) {
        direction->StartDynamic(file);
    }
}

void CVCPUNovel::OpDirectionKill() {
    if (IDirectionPort* direction = m_owner.GetDirection()) {
        direction->KillDynamic();
    }
}

// Takes a slot in front of the file name, unlike OpDirectionStart; OpDirectionFixedStop names the
// same kind of slot to stop it.
void CVCPUNovel::OpDirectionFixed() {
    const uint32_t slot = Word();
    std::string_view file = StringOperand();
    if (IDirectionPort* direction = m_owner.GetDirection()) {
        direction->StartFixed(slot, file);
    }
}

void CVCPUNovel::OpDirectionFixedStop() {
    const uint32_t slot = Word();
    if (IDirectionPort* direction = m_owner.GetDirection()) {
        direction->StopFixed(slot);
    }
}

// 127-131: choices and the movie.

void CVCPUNovel::OpChoiceBegin() {
    std::string_view file = StringOperand();
    if (IChoicePort* choices = m_owner.GetChoices()) {
        // Reset comes before LoadScript, so it cannot undo what the script sets up.
        choices->Reset();
        choices->LoadScript(file);
    }
    // Stands outside the null test: skip and auto end at a choice even when there is no choice
    // port.
    m_owner.SetNormalMode();
}

// Thirteen operands, floats and integers mixed. The reads must keep this order and these types,
// since a word gives no sign of which kind it holds.
void CVCPUNovel::OpChoiceAdd() {
    const float x = FloatOperand();
    const float y = FloatOperand();
    const float z = FloatOperand();
    const int32_t pattern = int32_t(Word());
    const int32_t value = int32_t(Word());
    const float hitX = FloatOperand();
    const float hitY = FloatOperand();
    const float hitW = FloatOperand();
    const float hitH = FloatOperand();
    const int32_t c0 = int32_t(Word());
    const int32_t c1 = int32_t(Word());
    const int32_t c2 = int32_t(Word());
    const int32_t c3 = int32_t(Word());
    if (IChoicePort* choices = m_owner.GetChoices()) {
        // AddChoice has no parameters for these four values, so they are handed over first, ahead
        // of the choice they are meant for.
        choices->SetCreateParams(c0, c1, c2, c3);
        choices->AddChoice(x, y, z, pattern, value, hitX, hitY, hitW, hitH);
    }
}

void CVCPUNovel::OpChoiceDelete() {
    if (IChoicePort* choices = m_owner.GetChoices()) {
        choices->DeleteNodes();
    }
}

void CVCPUNovel::OpChoiceTimeout() {
    const int32_t frames = int32_t(Word());
    const int32_t value = int32_t(Word());
    if (IChoicePort* choices = m_owner.GetChoices()) {
        choices->SetTimeout(frames, value);
    }
}

// Only hands the name to the owner; nothing is played from here.
void CVCPUNovel::OpMovie() {
    m_owner.SetMovieName(StringOperand());
}
