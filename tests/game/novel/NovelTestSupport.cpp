/*
 * Turns what a novel script asks of graphics, sound, windows and choices into lines of text a test
 * can compare, with no device behind them. NovelTest builds a CNovelSystem from FakeMembers, which
 * hands over ownership of each fake and keeps a raw pointer for the test, then installs the music,
 * snap, app and input fakes that the fixture itself owns. The tracing fakes hold a reference to
 * one Trace, which must outlive them. Some also keep a little state, so that they can answer
 * queries or let a test script their answers. Config and message log are singletons, so the
 * fixture releases them before and after each test.
 */
#include "tests/game/novel/NovelTestSupport.h"

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/state/ConfigDataManager.h"
#include "platform/win32/CodePage.h"

#include <cstdio>

namespace qztest {

namespace {

// Puts ", " before each part but the first, so an empty list gives "" and {"1", "2"} gives "1, 2".
// Parts are not quoted or escaped: one that contains a comma reads like two arguments in the
// trace.
std::string Join(std::initializer_list<std::string> parts) {
    std::string text;
    bool first = true;
    for (const std::string& part : parts) {
        text += first ? "" : ", ";
        text += part;
        first = false;
    }
    return text;
}

// Builds the one form the traced calls with arguments share: Call("Text[2]", "SetRevealCount",
// {"5"}) gives "Text[2].SetRevealCount(5)". Without args the parentheses stay, as in
// "Text[2].End()". Tests compare these strings, so a change of spacing here changes expected
// traces everywhere.
std::string Call(const std::string& receiver, const char* op,
                 std::initializer_list<std::string> args = {}) {
    return receiver + "." + op + "(" + Join(args) + ")";
}

// Needed because a string_view does not convert to std::string implicitly, so it can't stand in
// the braced argument lists as it is.
std::string Str(std::string_view text) {
    return std::string(text);
}

// Takes 64 bits so that both int32_t and uint32_t arguments keep their value: 0xFFFFFFFF passed as
// uint32_t prints 4294967295, not -1.
std::string Int(int64_t value) {
    return std::to_string(value);
}

// Counts the characters that would get a glyph, stopping at the first NUL or the end of the view.
// A lead byte and its trail byte count as one. For example "A b\n" gives 2: the space and the line
// break are passed over.
uint32_t CountChars(std::string_view text) {
    uint32_t count = 0;
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A lead byte is paired only when a trail byte follows. One cut off by the end of the view
        // or by a NUL falls to the branch below and counts as a single character, so the loop
        // never reads past the text.
        if (qzplatform::IsLeadByte(byte) && i + 1 < text.size() && text[i + 1] != '\0') {
            // The pair 0x81 0x40 is the full-width space in Shift-JIS. It is consumed as two bytes
            // but adds nothing, like the ASCII space.
            const bool space = byte == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40;
            // Skips the trail byte, which could otherwise be taken for a character of its own.
            ++i;
            count += space ? 0 : 1;
        } else if (byte != ' ' && byte != '\n') {
            ++count;
        }
    }
    return count;
}

} // namespace

// %g keeps six significant digits and drops trailing zeros: 1.0f gives "1", 0.5f gives "0.5" and
// 1234567 gives "1.23457e+06". Floats that differ only beyond six digits look the same in a trace.
std::string Fmt(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

void TaggedRecord::Save(QZLib::binary_ostream<256>& out) {
    m_trace.push_back(Call(m_name, "Save"));
    QZLib::WriteLE(out, m_tag);
}

// Traces the tag found in the stream, not m_tag, and does not compare the two. Records read in
// another order than they were written therefore show up as a foreign tag, for example
// "Renderers.Load(0xBBBB)" instead of 0xAAAA.
void TaggedRecord::Load(QZLib::binary_istream& in) {
    const auto tag = QZLib::ReadLE<uint32_t>(in);
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%X", tag);
    m_trace.push_back(Call(m_name, "Load", {hex}));
}

// Text buffers.

FakeTextBuffer::FakeTextBuffer(Trace& trace, int32_t index)
    : m_trace(trace), m_name("Text[" + std::to_string(index) + "]") {}

void FakeTextBuffer::Begin() {
    m_trace.push_back(Call(m_name, "Begin"));
    // The real buffer drops its characters here.
    charCount = 0;
}

void FakeTextBuffer::ClearTexture() {
    m_trace.push_back(Call(m_name, "ClearTexture"));
}

// Replaces the text and recounts it, but leaves revealCount alone. The whole view is kept in text,
// while the count ends at the first NUL.
void FakeTextBuffer::SetText(std::string_view laid, int32_t r, int32_t g, int32_t b) {
    m_trace.push_back(Call(m_name, "SetText", {Str(laid), Int(r), Int(g), Int(b)}));
    text.assign(laid);
    charCount = CountChars(laid);
}

void FakeTextBuffer::End() {
    m_trace.push_back(Call(m_name, "End"));
}

// Empties both the text and its count, where Begin resets the count only. revealCount survives
// both.
void FakeTextBuffer::ResetChars() {
    m_trace.push_back(Call(m_name, "ResetChars"));
    charCount = 0;
    text.clear();
}

void FakeTextBuffer::SetRevealCount(uint32_t count) {
    m_trace.push_back(Call(m_name, "SetRevealCount", {Int(count)}));
    revealCount = count;
}

void FakeTextBuffer::RevealAll() {
    m_trace.push_back(Call(m_name, "RevealAll"));
    // The largest uint32_t, so it is at least as large as any charCount, including that of a text
    // set later.
    revealCount = 0xFFFFFFFFu;
}

FakeTextBuffers::FakeTextBuffers(Trace& trace, std::initializer_list<int32_t> indices)
    : m_trace(trace) {
    Create(indices);
}

// An index already in use gets a fresh buffer and the old one is destroyed, so pointers from
// GetBuffer or references from At to it must not be used afterwards. Nothing is traced.
void FakeTextBuffers::Create(std::initializer_list<int32_t> indices) {
    for (int32_t index : indices) {
        m_buffers[index] = std::make_unique<FakeTextBuffer>(m_trace, index);
    }
}

// Uses find, since operator[] would insert an empty entry for an unknown index. The caller gets
// null for an index that was not created or was removed by Clear.
ITextBufferPort* FakeTextBuffers::GetBuffer(int32_t index) {
    auto it = m_buffers.find(index);
    return it == m_buffers.end() ? nullptr : it->second.get();
}

void FakeTextBuffers::Clear() {
    m_trace.push_back("TextBuffers.Clear()");
    m_buffers.clear();
}

// Renderers.

void FakeRenderer::SetSource(uint32_t index) {
    m_trace.push_back(Call(m_name, "SetSource", {Int(index)}));
}

void FakeRenderer::SetRegistTable(uint32_t layer) {
    m_trace.push_back(Call(m_name, "SetRegistTable", {Int(layer)}));
}

// Written as "true" or "false", unlike EnableControl of a window, which writes 1 or 0.
void FakeRenderer::SetRendering(bool on) {
    m_trace.push_back(Call(m_name, "SetRendering", {on ? "true" : "false"}));
}

void FakeRenderer::SetPosition(float x, float y, float z) {
    m_trace.push_back(Call(m_name, "SetPosition", {Fmt(x), Fmt(y), Fmt(z)}));
}

void FakeRenderer::SetScale(float x, float y, float z) {
    m_trace.push_back(Call(m_name, "SetScale", {Fmt(x), Fmt(y), Fmt(z)}));
}

// Also keeps the three angles for tests to read, in the order yaw, pitch, roll. The last parameter
// is called r because the name roll would hide the member array.
void FakeRenderer::SetRoll(float yaw, float pitch, float r) {
    m_trace.push_back(Call(m_name, "SetRoll", {Fmt(yaw), Fmt(pitch), Fmt(r)}));
    roll[0] = yaw;
    roll[1] = pitch;
    roll[2] = r;
}

void FakeRenderer::SetColor(float r, float g, float b, float a) {
    m_trace.push_back(Call(m_name, "SetColor", {Fmt(r), Fmt(g), Fmt(b), Fmt(a)}));
}

void FakeRenderer::SetBlendRenderState(uint32_t preset) {
    m_trace.push_back(Call(m_name, "SetBlendRenderState", {Int(preset)}));
}

void FakeRenderer::SetPatNo(uint32_t pattern) {
    m_trace.push_back(Call(m_name, "SetPatNo", {Int(pattern)}));
}

FakeRenderers::FakeRenderers(Trace& trace, std::initializer_list<uint32_t> ids)
    : m_trace(trace), m_record(trace, "Renderers", 0xAAAA) {
    for (uint32_t id : ids) {
        m_renderers[id] = std::make_unique<FakeRenderer>(trace, id);
    }
}

IRendererPort* FakeRenderers::GetRenderer(uint32_t id) {
    auto it = m_renderers.find(id);
    return it == m_renderers.end() ? nullptr : it->second.get();
}

// Destroys the renderers but not this manager, so the pointer in FakeMembers stays good while
// GetRenderer answers null until a renderer is added again.
void FakeRenderers::Clear() {
    m_trace.push_back("Renderers.Clear()");
    m_renderers.clear();
}

void FakeRenderers::ReapplyAll() {
    m_trace.push_back("Renderers.ReapplyAll()");
}

void FakeRenderers::DrawAll() {
    m_trace.push_back("Renderers.DrawAll()");
}

// Render sources.

FakeRenderSources::FakeRenderSources(Trace& trace, uint32_t singles, uint32_t parts)
    : m_trace(trace), m_record(trace, "RenderSources", 0xBBBB) {
    for (uint32_t i = 0; i < singles; ++i) {
        m_singles.push_back(std::make_unique<Single>(trace, i));
    }
    for (uint32_t i = 0; i < parts; ++i) {
        m_parts.push_back(std::make_unique<Parts>(trace, i));
    }
}

// Sources are numbered from 0 without gaps. The index is unsigned, so one comparison covers the
// range: with four singles, 4 and above give null.
ISingleTexturePort* FakeRenderSources::GetSingle(uint32_t index) {
    return index < m_singles.size() ? m_singles[index].get() : nullptr;
}

IPartsTexturePort* FakeRenderSources::GetParts(uint32_t index) {
    return index < m_parts.size() ? m_parts[index].get() : nullptr;
}

void FakeRenderSources::SwapSingle(uint32_t i, uint32_t j) {
    m_trace.push_back(Call("RenderSources", "SwapSingle", {Int(i), Int(j)}));
}

void FakeRenderSources::SwapRenderBuffers(uint32_t i, uint32_t j) {
    m_trace.push_back(Call("RenderSources", "SwapRenderBuffers", {Int(i), Int(j)}));
}

// No file is touched and the load succeeds for every name. An origin, when given, must point to at
// least two floats; both go into one argument string, so {0.5, 2} ends the line with "0.5, 2".
bool FakeRenderSources::Single::Load(std::string_view name, uint32_t format, const float* origin) {
    std::string at = origin != nullptr ? Fmt(origin[0]) + ", " + Fmt(origin[1]) : "none";
    m_trace.push_back(Call(m_name, "Load", {Str(name), Int(format), at}));
    return true;
}

bool FakeRenderSources::Single::LoadWithParts(std::string_view name, std::string_view partsFile,
                                              uint32_t format) {
    m_trace.push_back(Call(m_name, "LoadWithParts", {Str(name), Str(partsFile), Int(format)}));
    return true;
}

bool FakeRenderSources::Parts::Load(std::string_view name, uint32_t format,
                                    std::string_view partsFile) {
    m_trace.push_back(Call(m_name, "Load", {Str(name), Int(format), Str(partsFile)}));
    return true;
}

// UI windows.

FakeWindows::FakeWindows(Trace& trace, std::initializer_list<int32_t> ids) : m_trace(trace) {
    for (int32_t id : ids) {
        m_windows[id] = std::make_unique<Window>(trace, id);
    }
}

void FakeWindows::Reset() {
    m_trace.push_back("Windows.Reset()");
}

// Answers true but makes no window: FindWindow knows the ids given to the constructor, whatever
// was opened. CloseDialog likewise leaves the map as it is, and a test uses Remove to make a
// window disappear.
bool FakeWindows::OpenDialog(int32_t id, std::string_view script, float x, float y, float z,
                             int32_t layer) {
    m_trace.push_back(
        Call("Windows", "OpenDialog", {Int(id), Str(script), Fmt(x), Fmt(y), Fmt(z), Int(layer)}));
    return true;
}

void FakeWindows::CloseDialog(int32_t id) {
    m_trace.push_back(Call("Windows", "CloseDialog", {Int(id)}));
}

IUIWindowPort* FakeWindows::FindWindow(int32_t id) {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.get();
}

// Only bit 0 counts as a click to take, and taking it clears the other bits too. With takeClicks
// on, click 3 becomes 0 and the answer is true, while click 2 stays 2 and the answer is false.
bool FakeWindows::Input(float x, float y, int32_t& click) {
    // Traced before the click can be cleared, or the line would show 0 for each click taken.
    m_trace.push_back(Call("Windows", "Input", {Fmt(x), Fmt(y), Int(click)}));
    if (takeClicks && (click & 1) != 0) {
        click = 0;
        return true;
    }
    return false;
}

void FakeWindows::Render() {
    m_trace.push_back("Windows.Render()");
}

void FakeWindows::Window::SetPosition(float x, float y, float z) {
    m_trace.push_back(Call(m_name, "SetPosition", {Fmt(x), Fmt(y), Fmt(z)}));
}

void FakeWindows::Window::EnableControl(int32_t id, bool enable) {
    m_trace.push_back(Call(m_name, "EnableControl", {Int(id), Int(enable ? 1 : 0)}));
}

// Direction scripts and choices.

void FakeDirection::ClearParams() {
    m_trace.push_back("Direction.ClearParams()");
}

void FakeDirection::PushInt(int32_t value) {
    m_trace.push_back(Call("Direction", "PushInt", {Int(value)}));
}

void FakeDirection::PushFloat(float value) {
    m_trace.push_back(Call("Direction", "PushFloat", {Fmt(value)}));
}

// Does not touch dynamicRunning, and neither does KillDynamic. A test sets that field itself to
// decide what IsDynamicRunning answers.
void FakeDirection::StartDynamic(std::string_view file) {
    m_trace.push_back(Call("Direction", "StartDynamic", {Str(file)}));
}

void FakeDirection::KillDynamic() {
    m_trace.push_back("Direction.KillDynamic()");
}

void FakeDirection::StartFixed(uint32_t slot, std::string_view file) {
    m_trace.push_back(Call("Direction", "StartFixed", {Int(slot), Str(file)}));
}

void FakeDirection::StopFixed(uint32_t slot) {
    m_trace.push_back(Call("Direction", "StopFixed", {Int(slot)}));
}

void FakeDirection::Init() {
    m_trace.push_back("Direction.Init()");
}

void FakeDirection::Update() {
    m_trace.push_back("Direction.Update()");
}

void FakeDirection::Draw() {
    m_trace.push_back("Direction.Draw()");
}

void FakeDirection::Shutdown() {
    m_trace.push_back("Direction.Shutdown()");
}

void FakeDirection::SetDynamicCacheSize(uint32_t size) {
    m_trace.push_back(Call("Direction", "SetDynamicCacheSize", {Int(size)}));
}

void FakeDirection::SetFixedCacheSize(uint32_t size) {
    m_trace.push_back(Call("Direction", "SetFixedCacheSize", {Int(size)}));
}

void FakeDirection::SetFixedCount(uint32_t count) {
    m_trace.push_back(Call("Direction", "SetFixedCount", {Int(count)}));
}

// Leaves values, answers and result untouched, as DeleteNodes does, so the options of several
// choices in one test add up in values.
void FakeChoices::Reset() {
    m_trace.push_back("Choices.Reset()");
}

void FakeChoices::LoadScript(std::string_view file) {
    m_trace.push_back(Call("Choices", "LoadScript", {Str(file)}));
}

void FakeChoices::SetCreateParams(int32_t c0, int32_t c1, int32_t c2, int32_t c3) {
    m_trace.push_back(Call("Choices", "SetCreateParams", {Int(c0), Int(c1), Int(c2), Int(c3)}));
}

void FakeChoices::AddChoice(float x, float y, float z, int32_t pattern, int32_t value, float hitX,
                            float hitY, float hitW, float hitH) {
    m_trace.push_back(Call("Choices", "AddChoice",
                           {Fmt(x), Fmt(y), Fmt(z), Int(pattern), Int(value), Fmt(hitX), Fmt(hitY),
                            Fmt(hitW), Fmt(hitH)}));
    // GetResult falls back on the last entry here: after options with values 3 and 7 it answers 7,
    // unless the test has set result.
    values.push_back(value);
}

void FakeChoices::DeleteNodes() {
    m_trace.push_back("Choices.DeleteNodes()");
}

void FakeChoices::SetTimeout(int32_t frames, int32_t defaultValue) {
    m_trace.push_back(Call("Choices", "SetTimeout", {Int(frames), Int(defaultValue)}));
}

void FakeChoices::InitEngine() {
    m_trace.push_back("Choices.InitEngine()");
}

// With answers {false, true} the first call gives false, the second true and later ones false. The
// call is traced even when no answer is left.
bool FakeChoices::Update(float x, float y, int32_t click) {
    m_trace.push_back(Call("Choices", "Update", {Fmt(x), Fmt(y), Int(click)}));
    if (answers.empty()) {
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeChoices::Render() {
    m_trace.push_back("Choices.Render()");
}

// The voice, music and the snap image.

bool FakeVoice::Load(std::string_view name) {
    m_trace.push_back(Call("Voice", "Load", {Str(name)}));
    loaded = !name.empty() && missing.count(std::string(name)) == 0;
    return loaded;
}

void FakeVoice::Play(int32_t numerator, int32_t denominator) {
    m_trace.push_back(Call("Voice", "Play", {Int(numerator), Int(denominator)}));
}

void FakeVoice::Stop() {
    m_trace.push_back("Voice.Stop()");
}

FakeMusic::FakeMusic(Trace& trace) : m_trace(trace), m_track(trace, "Track") {
    // The slot count must agree with the bound in GetSlot, which indexes the vector without a
    // further check.
    for (int32_t i = 0; i < 16; ++i) {
        m_slots.push_back(std::make_unique<Info>(trace, "Slot[" + std::to_string(i) + "]"));
    }
}

// Hands out the same track whatever is asked for, as GetOtherTrack does. The request is traced
// because the receiver name "Track" on later calls does not tell which one was meant.
IMusicInfoPort* FakeMusic::GetTrack(int32_t which) {
    m_trace.push_back(Call("BGM", "GetTrack", {Int(which)}));
    return &m_track;
}

IMusicInfoPort* FakeMusic::GetOtherTrack() {
    m_trace.push_back("BGM.GetOtherTrack()");
    return &m_track;
}

void FakeMusic::SwapTracks() {
    m_trace.push_back("BGM.SwapTracks()");
}

// The lower bound is tested before the cast, since a negative index would turn into a huge size_t.
// Null is returned outside 0 to 15.
IMusicInfoPort* FakeMusic::GetSlot(int32_t index) {
    return index >= 0 && index < 16 ? m_slots[size_t(index)].get() : nullptr;
}

bool FakeMusic::Info::LoadFile(std::string_view name) {
    m_trace.push_back(Call(m_name, "LoadFile", {Str(name)}));
    return true;
}

void FakeMusic::Info::Play(int32_t loops, int32_t startMs, int32_t loopStartMs, int32_t volume) {
    m_trace.push_back(
        Call(m_name, "Play", {Int(loops), Int(startMs), Int(loopStartMs), Int(volume)}));
}

void FakeMusic::Info::PlayDefault(int32_t volume) {
    m_trace.push_back(Call(m_name, "PlayDefault", {Int(volume)}));
}

void FakeMusic::Info::Stop() {
    m_trace.push_back(Call(m_name, "Stop"));
}

void FakeMusic::Info::StartFade(int32_t frames, int32_t target) {
    m_trace.push_back(Call(m_name, "StartFade", {Int(frames), Int(target)}));
}

void FakeMusic::Info::SetVolumeIndices(int32_t volumeIndex, int32_t maxVolumeIndex) {
    m_trace.push_back(Call(m_name, "SetVolumeIndices", {Int(volumeIndex), Int(maxVolumeIndex)}));
}

void FakeSnap::SetFileFlag(int32_t flag) {
    m_trace.push_back(Call("Snap", "SetFileFlag", {Int(flag)}));
}

void FakeSnap::LoadFromFile(std::string_view name) {
    m_trace.push_back(Call("Snap", "LoadFromFile", {Str(name)}));
}

// The members.

std::unique_ptr<IRendererManagerPort> FakeMembers::MakeRendererManager() {
    // The list type is spelled out because make_unique can't deduce a braced list.
    auto made = std::make_unique<FakeRenderers>(m_trace, std::initializer_list<uint32_t>{1, 4});
    renderers = made.get();
    return made;
}

std::unique_ptr<IDirectionPort> FakeMembers::MakeDirection() {
    auto made = std::make_unique<FakeDirection>(m_trace);
    direction = made.get();
    return made;
}

std::unique_ptr<IRenderSourcePort> FakeMembers::MakeRenderSources() {
    auto made = std::make_unique<FakeRenderSources>(m_trace, 4, 4);
    sources = made.get();
    return made;
}

std::unique_ptr<IUIWindowManagerPort> FakeMembers::MakeWindowManager() {
    auto made = std::make_unique<FakeWindows>(m_trace, std::initializer_list<int32_t>{0, 1});
    windows = made.get();
    return made;
}

std::unique_ptr<ITextBufferManagerPort> FakeMembers::MakeTextBuffers() {
    auto made = std::make_unique<FakeTextBuffers>(
        m_trace, std::initializer_list<int32_t>{0, 1, 2, 3, 4, 5, 6, 7});
    buffers = made.get();
    return made;
}

std::unique_ptr<IChoicePort> FakeMembers::MakeChoices() {
    auto made = std::make_unique<FakeChoices>(m_trace);
    choices = made.get();
    return made;
}

// The buffer passed in is not used: the fake answers from its own fields.
std::unique_ptr<IVoiceBufferPort> FakeMembers::MakeVoiceBuffer(CVoiceBuffer&) {
    auto made = std::make_unique<FakeVoice>(m_trace);
    voice = made.get();
    return made;
}

void ReleaseNovelSingletons() {
    CQZSingleton<CConfigDataManager>::Release();
    CQZSingleton<CMessageLogManager>::Release();
}

// The fixture.

NovelTest::NovelTest() {
    // Config values or messages left by an earlier test must be gone before the new system is
    // built and the tables below are filled.
    ReleaseNovelSingletons();
    m_system = std::make_unique<CNovelSystem>(m_members);
    CVCPUNovel& cpu = m_system->GetVCPU();
    // One FakeMusic serves both ports: its tracks answer for the BGM manager, its slots for the
    // loop sound effects.
    cpu.SetBGMManagerPort(&m_music);
    cpu.SetLoopSEManagerPort(&m_music);
    cpu.SetSnapImagePort(&m_snap);
    cpu.SetAppPort(&m_app);
    m_system->SetInputPort(&m_input);
    m_system->SetTextBufferForMessageWindow(0, 1);

    CConfigDataManager& config = Config();
    config.InitConfigValue(CFG_CHAR_DRAW_INTERVAL, 0);
    config.InitConfigValue(CFG_AUTOMODE_WAIT_FRAME, 0);
    config.InitConfigValue(CFG_ENABLE_FAST_SKIP, 0);
    config.AddIntervalRenderingText(0);
    config.AddWaitFrameAutoSkipMode(0);
    // The position in this list is the entry number used by the speaker: entry 3 is the fourth
    // value, 50. Inserting a value earlier would shift what "K" refers to.
    for (float volume : {1.0f, 1.0f, 100.0f, 50.0f, 0.5f}) {
        config.AddMaxVolume(volume);
    }
    config.InitConfigValue(9, 80);
    config.InitConfigValue(10, 1);
    // Anything the setup has traced is still in m_trace when the test body starts, so a test that
    // compares the whole trace calls ClearTrace first.
    m_system->GetCharacterInfo().FindOrCreateInfo("K").Set(9, 3, 10);
}

// The system goes first, while the singletons still exist. Left to the member destructors, it
// would be destroyed after this body, with config and message log already deleted.
NovelTest::~NovelTest() {
    m_system.reset();
    ReleaseNovelSingletons();
}

CConfigDataManager& NovelTest::Config() {
    return *CQZSingleton<CConfigDataManager>::GetInstance();
}

// Can be called repeatedly in one test: nested entries are dropped, the new code is set, and only
// then is the position put to 0. The system, the fakes and the trace keep their state between
// runs. The result is what the machine's own Run returns.
int32_t NovelTest::Run(std::string_view source, const std::string& name) {
    CVCPUNovel& cpu = m_system->GetVCPU();
    cpu.GetPointer().DropNested();
    cpu.SetCode(Code(Assemble(source, VmMachine::Novel), name));
    cpu.Jump(0);
    return cpu.Run();
}

} // namespace qztest
