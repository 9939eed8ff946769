/*
 * Plays the story as a state machine. Running lets the novel machine go until it yields, OnYield
 * turns the yield code into a numbered transition, and the waits count down or watch the input
 * until they lead back to Running through transition 1. Each Update reads the pointer, offers it
 * to the UI windows, steps the state machine and the directions, then draws and updates the sound.
 * Enter has to come first, since it resets the novel system and prepares the ports; Exit stops the
 * sound and clears the log.
 */
#include "game/scene/SceneNovel.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/input/VirtualInputDevice.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/AppSetting.h"
#include "game/app/ScreenMetrics.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/SceneStateStack.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "game/state/ConfigDataManager.h"

#include <cfloat>
#include <climits>
#include <utility>

namespace {

// Counters are signed frame counts; a word from content or the settings above INT32_MAX
// counts as INT32_MAX.
int32_t Frames(uint32_t value) {
    // A plain cast would make such a word negative, and a countdown tested with <= 0 would end at
    // its first step.
    return value > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(value);
}

// Every singleton below is created on first use; a null one (no memory) is skipped.
CVirtualInputDevice* Input() {
    return CQZSingleton<CVirtualInputDevice>::GetInstance();
}

uint32_t CharDrawInterval() {
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
    return config != nullptr ? config->GetCharDrawInterval() : 0;
}

void StopAllSound() {
    if (CBGMManager* music = CQZSingleton<CBGMManager>::GetInstance()) {
        music->StopAll();
    }
    if (CLoopSEManager* loops = CQZSingleton<CLoopSEManager>::GetInstance()) {
        loops->StopAll();
    }
    if (CSEManager* effects = CQZSingleton<CSEManager>::GetInstance()) {
        effects->StopAll();
    }
}

} // namespace

CSceneNovel::CSceneNovel(CNovelSystem& system, const NovelScenePorts& ports,
                         std::unique_ptr<IMoviePlayerPort> moviePlayer)
    : m_system(system), m_ports(ports), m_pMoviePlayer(std::move(moviePlayer)) {
    m_fsm.m_pOwner = this;
    // The literal numbers given to Request are indexes into this table, not state values, so an
    // entry that moves must move in every Request call as well.
    m_fsm.m_transitions[0] = &CSceneNovel::Transition0;
    m_fsm.m_transitions[1] = &CSceneNovel::Transition1;
    m_fsm.m_transitions[2] = &CSceneNovel::Transition2;
    m_fsm.m_transitions[3] = &CSceneNovel::Transition3;
    m_fsm.m_transitions[4] = &CSceneNovel::Transition4;
    m_fsm.m_transitions[5] = &CSceneNovel::Transition5;
    m_fsm.m_transitions[6] = &CSceneNovel::Transition6;
    m_fsm.m_transitions[7] = &CSceneNovel::Transition7;
    m_fsm.m_transitions[8] = &CSceneNovel::Transition8;
    m_fsm.m_transitions[9] = &CSceneNovel::Transition9;
    m_fsm.m_transitions[10] = &CSceneNovel::Transition10;
    m_fsm.m_transitions[11] = &CSceneNovel::Transition11;
    m_fsm.m_states[kNovelRunning] = &CSceneNovel::Running;
    m_fsm.m_states[kNovelTextReveal] = &CSceneNovel::TextReveal;
    m_fsm.m_states[kNovelClickWait] = &CSceneNovel::ClickWait;
    m_fsm.m_states[kNovelTimedWait] = &CSceneNovel::TimedWait;
    m_fsm.m_states[kNovelDirectionWait] = &CSceneNovel::DirectionWait;
    m_fsm.m_states[kNovelChoice] = &CSceneNovel::Choice;
    m_fsm.m_states[kNovelChoiceEnd] = &CSceneNovel::ChoiceEnd;
    m_fsm.m_states[kNovelLoadFadeOut] = &CSceneNovel::LoadFadeOut;
    m_fsm.m_states[kNovelLoadFadeIn] = &CSceneNovel::LoadFadeIn;
    m_fsm.m_states[kNovelEnd] = &CSceneNovel::End;
    m_fsm.m_states[kNovelMovie] = &CSceneNovel::Movie;
    m_fsm.m_current = -1;
    m_fsm.m_pending = 0;
}

CSceneNovel::~CSceneNovel() = default;

// Lifecycle.

void CSceneNovel::Enter() {
    m_active = 1;
    m_moviePlaying = 0;
    if (m_ports.renderProcess != nullptr) {
        m_ports.renderProcess->Install();
    }
    m_system.Reset();
    if (IDirectionPort* direction = m_system.GetDirection()) {
        direction->Init();
    }
    // After Reset, which drops the renderers, UI windows, text buffers and layers: any of these
    // the script set up earlier would be lost.
    if (m_ports.novelSetting != nullptr) {
        m_ports.novelSetting->Run(kInitNovelScript);
    }
    if (CSEManager* effects = CQZSingleton<CSEManager>::GetInstance()) {
        effects->Alloc(kSoundEffectChannels);
    }
    if (IChoicePort* choices = m_system.GetChoices()) {
        choices->InitEngine();
    }
    if (m_pMoviePlayer) {
        m_pMoviePlayer->Create();
    }
}

void CSceneNovel::Update() {
    CSEManager* effects = CQZSingleton<CSEManager>::GetInstance();
    if (effects != nullptr) {
        effects->ClearPending();
    }

    int32_t click = 0;
    if (CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance()) {
        m_pointerX = common->GetMouseXF();
        m_pointerY = common->GetMouseYF();
        click = common->GetMouseTrig();
    }
    // While m_active is 0 the auto counter, the state machine and the directions stand still, but
    // the drawing and sound below go on, so the scene stays visible under another one.
    if (m_active != 0) {
        m_system.UpdateAutoWait();
    }
    // Transitions 3 and 6 turn clicks on, so the windows and the choices get them only in those
    // waits or where the flag was left or restored at 1. The windows still receive the pointer
    // position without a click.
    if (m_acceptsClicks == 0) {
        click = 0;
    }
    IUIWindowManagerPort* windows = m_system.GetWindowManager();
    // Settled before the state machine runs, so ClickWait and Choice know in this same frame that
    // a window took the input and do not act on it too.
    m_uiConsumed = windows != nullptr && windows->Input(m_pointerX, m_pointerY, click) ? 1 : 0;
    m_click = click;

    IDirectionPort* direction = m_system.GetDirection();
    if (m_active != 0) {
        m_fsm.Update();
        if (direction != nullptr) {
            direction->Update();
        }
    }

    // Read after the state machine: when Movie ends the film in this frame, the ordinary picture
    // is drawn at once and the movie object is replaced by an empty handle.
    if (m_moviePlaying != 0) {
        if (m_ports.renderProcess != nullptr) {
            m_ports.renderProcess->SetMovieObject(
                m_pMoviePlayer ? m_pMoviePlayer->GetRenderObject() : RenderObjectHandle());
        }
    } else {
        if (m_ports.renderProcess != nullptr) {
            m_ports.renderProcess->SetMovieObject(RenderObjectHandle());
        }
        if (IRendererManagerPort* renderers = m_system.GetRendererManager()) {
            renderers->DrawAll();
        }
        if (windows != nullptr) {
            windows->Render();
        }
        if (IChoicePort* choices = m_system.GetChoices()) {
            choices->Render();
        }
        if (direction != nullptr) {
            direction->Draw();
        }
    }

    if (CLoopSEManager* loops = CQZSingleton<CLoopSEManager>::GetInstance()) {
        loops->Update();
    }
    if (CBGMManager* music = CQZSingleton<CBGMManager>::GetInstance()) {
        music->Update();
    }
    if (effects != nullptr) {
        effects->Update();
    }
}

void CSceneNovel::Exit() {
    if (CMessageLogManager* log = CQZSingleton<CMessageLogManager>::GetInstance()) {
        log->ClearEntries();
    }
    StopAllSound();
    m_system.StopVoice();
    if (IRendererManagerPort* renderers = m_system.GetRendererManager()) {
        renderers->Clear();
    }
    if (IDirectionPort* direction = m_system.GetDirection()) {
        direction->Shutdown();
    }
    if (m_ports.renderProcess != nullptr) {
        m_ports.renderProcess->Remove();
    }
}

// Operations.

bool CSceneNovel::IsAdvanceOrSkip() {
    CVirtualInputDevice* input = Input();
    // IsSkipActive is more than a query: it can drop skip mode to normal at an unread message. It
    // is not called when the next input is already on.
    return (input != nullptr && input->IsNext()) || m_system.IsSkipActive();
}

void CSceneNovel::SaveState() {
    // There is one slot, so a second save overwrites the first. The click flag goes with the state
    // because a wait restored without it would get no clicks.
    m_savedState = m_fsm.m_current;
    m_savedAccept = m_acceptsClicks;
}

void CSceneNovel::RestoreState() {
    // Sets the state directly instead of through its transition, so the wait goes on without
    // setting its counter or wait kind again.
    m_fsm.m_current = m_savedState;
    m_acceptsClicks = m_savedAccept;
}

bool CSceneNovel::ShowCG() {
    return m_ports.dialogs != nullptr && PushDialog(m_ports.dialogs->MakeShowCG());
}

bool CSceneNovel::PushDialog(std::unique_ptr<IBaseSceneState> state) {
    CSceneStateStack* stack = GetOwnerStack();
    // False tells the caller that nothing was queued, so HandleSystemInput goes on to its other
    // inputs instead of reporting the frame as handled.
    if (state == nullptr || stack == nullptr) {
        return false;
    }
    stack->RequestPush(std::move(state), false);
    return true;
}

// Transitions.

void CSceneNovel::Transition1() {
    m_acceptsClicks = 0;
    m_fsm.m_current = kNovelRunning;
}

void CSceneNovel::Transition2() {
    m_acceptsClicks = 0;
    m_fsm.m_current = kNovelTextReveal;
    // With an interval of 3 the counter goes 3, 2, 1, 0, so TextReveal shows one more character at
    // every third step. An interval of 0 shows the whole line here and never enters the reveal.
    m_counter = Frames(CharDrawInterval());
    if (m_counter == 0) {
        m_system.RevealAllChars();
        Transition1();
    }
}

void CSceneNovel::Transition3() {
    m_acceptsClicks = 1;
    m_fsm.m_current = kNovelClickWait;
    // The wait kind is saved with the game, and LoadFadeIn reads it to choose the wait to return
    // to. Transitions 4 and 6 set theirs for the same reason.
    m_system.SetWaitKind(kWaitClick);
}

void CSceneNovel::Transition4() {
    m_acceptsClicks = 0;
    m_fsm.m_current = kNovelTimedWait;
    m_system.SetWaitKind(kWaitTimed);
    // LoadFadeIn can lead here too, so the count is taken from the machine each time. A count of
    // 60 ends at the 60th TimedWait step unless it is skipped.
    m_counter = Frames(m_system.GetVCPU().GetTimedWait());
}

void CSceneNovel::Transition5() {
    m_acceptsClicks = 0;
    m_fsm.m_current = kNovelDirectionWait;
}

void CSceneNovel::Transition6() {
    m_acceptsClicks = 1;
    m_fsm.m_current = kNovelChoice;
    m_system.SetWaitKind(kWaitChoice);
}

void CSceneNovel::Transition7() {
    m_acceptsClicks = 0;
    m_fsm.m_current = kNovelChoiceEnd;
}

void CSceneNovel::Transition8() {
    if (IDirectionPort* direction = m_system.GetDirection()) {
        direction->StartDynamic(kFadeOutLoadScript);
    }
    m_counter = kLoadFadeFrames;
    m_fsm.m_current = kNovelLoadFadeOut;
}

void CSceneNovel::Transition9() {
    // The load first: the direction record it restores would end a fade-in started before.
    if (m_ports.saveGame != nullptr) {
        m_ports.saveGame->LoadGame(m_system.GetPendingLoadPath());
    }
    if (IDirectionPort* direction = m_system.GetDirection()) {
        direction->StartDynamic(kFadeInLoadScript);
    }
    m_counter = kLoadFadeFrames;
    m_fsm.m_current = kNovelLoadFadeIn;
}

void CSceneNovel::Transition10() {
    m_fsm.m_current = kNovelEnd;
    m_system.StopVoice();
}

void CSceneNovel::Transition11() {
    // A film that is switched off, has no player or does not open must not hold up the story, so
    // the scene goes straight back to Running.
    if (!g_AppSetting.playMovie || !m_pMoviePlayer ||
        !m_pMoviePlayer->Open(m_system.GetMovieName())) {
        Transition1();
        return;
    }
    m_fsm.m_current = kNovelMovie;
    m_moviePlaying = 1;
    m_pMoviePlayer->Play();
}

// States.

void CSceneNovel::CancelReadMode() {
    // Called first in its states, so any input ends auto or skip mode before the same step tests
    // whether to advance or skip. Choice does not call it; ChoiceEnd sets normal mode itself.
    if (m_system.GetReadMode() == kReadNormal) {
        return;
    }
    CVirtualInputDevice* input = Input();
    if (input != nullptr && input->IsAnyInput()) {
        m_system.SetNormalMode();
    }
}

void CSceneNovel::Running() {
    CancelReadMode();
    OnYield(m_system.GetVCPU().Run());
}

void CSceneNovel::OnYield(int32_t code) {
    switch (code) {
    case kYieldClick:
        Request(3);
        break;
    case kYieldTimed:
        Request(4);
        break;
    case kYieldText:
        Request(2);
        break;
    case kYieldChoice:
        // A first step with the pointer off the screen and no click.
        if (IChoicePort* choices = m_system.GetChoices()) {
            choices->Update(g_ScreenMetrics.windowWidthF * 2.0f,
                            g_ScreenMetrics.windowHeightF * 2.0f, 0);
        }
        Request(6);
        break;
    case kYieldEnd:
        Request(10);
        break;
    case kYieldLoad:
        // Without a request the state stays Running, so a load that is refused lets the story go
        // on.
        if (CanLoadPendingGame()) {
            Request(8);
        }
        break;
    case kYieldReturn:
        // Ends the call that HandleSystemInput began on a right click: the code pointer returns
        // first, then the wait that was interrupted is put back.
        m_system.GetVCPU().GetPointer().ReturnPending();
        RestoreState();
        break;
    case kYieldDialog:
        if (m_ports.dialogs != nullptr) {
            // No transition is requested: the state stays Running, and the machine is run again at
            // the next step of the state machine.
            PushDialog(m_ports.dialogs->MakeUIDialog(m_system.GetDialogScript()));
        }
        break;
    case kYieldDirection:
        Request(5);
        break;
    case kYieldMovie:
        if (g_AppSetting.playMovie) {
            Request(11);
        }
        break;
    default:
        // 0 and unknown codes: the machine runs again next frame.
        break;
    }
}

void CSceneNovel::RevealEnd() {
    m_system.RevealAllChars();
    // Leads back to the machine, not to a click wait; the text is held for a click only if the
    // code yields for one next.
    Request(1);
}

void CSceneNovel::TextReveal() {
    CancelReadMode();
    // At or below 0, not only at 0: an interval set to 0 during the reveal must not stall it.
    if (--m_counter <= 0) {
        if (!m_system.RevealNextChar()) {
            RevealEnd();
            return;
        }
        // Read again for each character, so a changed setting takes effect during the line. If it
        // becomes 0 now, one character appears at every step instead of the whole line at once.
        m_counter = Frames(CharDrawInterval());
    }
    CVirtualInputDevice* input = Input();
    if (IsAdvanceOrSkip() || (input != nullptr && input->IsRightClick())) {
        RevealEnd();
    }
}

void CSceneNovel::ClickWait() {
    CancelReadMode();
    // HandleSystemInput is tested first, so it runs even when a window took the click. When it
    // returns true, its own request or dialog must stand, and advancing here would compete with
    // it.
    if (HandleSystemInput() || m_uiConsumed != 0) {
        return;
    }
    if (m_system.IsAdvanceRequested()) {
        Request(1);
        CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
        if (config != nullptr && config->IsStopVoice()) {
            m_system.StopVoice();
        }
    }
}

void CSceneNovel::TimedWait() {
    CancelReadMode();
    // A wait of 0 frames ends as one of 1 does.
    if (--m_counter <= 0 || m_system.CanSkipWait()) {
        Request(1);
    }
}

void CSceneNovel::DirectionWait() {
    CancelReadMode();
    if (m_system.IsDirectionWaitOver()) {
        Request(1);
    }
}

void CSceneNovel::Choice() {
    if (HandleSystemInput() || m_uiConsumed != 0) {
        return;
    }
    IChoicePort* choices = m_system.GetChoices();
    if (choices != nullptr && choices->Update(m_pointerX, m_pointerY, m_click)) {
        Request(7);
    }
}

void CSceneNovel::ChoiceEnd() {
    IChoicePort* choices = m_system.GetChoices();
    if (choices != nullptr && choices->Update(FLT_MIN, FLT_MIN, 0)) {
        Request(1);
        m_system.SetNormalMode();
        // The choice's result is a code offset. The machine is not run here, so it continues from
        // that offset when Running next calls it.
        m_system.GetVCPU().GetPointer().Jump(uint32_t(choices->GetResult()));
    }
}

void CSceneNovel::LoadFadeOut() {
    // The old sound, log and game stay until the fade-out has used up its frames; only then are
    // they dropped and the load requested.
    if (--m_counter > 0) {
        return;
    }
    m_system.StopVoice();
    if (CMessageLogManager* log = CQZSingleton<CMessageLogManager>::GetInstance()) {
        // Emptied before transition 9 loads the game; done afterwards, this would also wipe
        // anything the load had put there.
        log->ClearEntries();
        log->ClearRowBuffers();
    }
    StopAllSound();
    Request(9);
}

void CSceneNovel::LoadFadeIn() {
    if (IChoicePort* choices = m_system.GetChoices()) {
        // Keeps the choices stepping during the fade, with the pointer far outside the screen and
        // no click.
        choices->Update(FLT_MAX, FLT_MAX, 0);
    }
    if (--m_counter > 0) {
        return;
    }
    const int32_t kind = m_system.GetWaitKind();
    m_system.ReplayVoice();
    // Goes back into the wait the game was saved in rather than to Running, which would carry the
    // story past that point at once.
    switch (kind) {
    case kWaitClick:
        Request(3);
        break;
    case kWaitTimed:
        Request(4);
        break;
    case kWaitChoice:
        Request(6);
        break;
    default:
        // A kind no wait has (from a save file): the story runs on.
        Request(1);
        break;
    }
}

void CSceneNovel::End() {
    // This state can run again before the stack takes the scene off; the test keeps EndScene from
    // being called a second time.
    if (GetAlive() != 0) {
        EndScene();
    }
}

void CSceneNovel::Movie() {
    if (m_pMoviePlayer) {
        m_pMoviePlayer->CopyFrame();
    }
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    // Taken from the common info because m_click is zeroed while clicks are not accepted, as they
    // are not after transition 1. Only the two lowest trigger bits end the film.
    const bool clicked = common != nullptr && (common->GetMouseTrig() & 0x03) != 0;
    if (!m_pMoviePlayer || !m_pMoviePlayer->IsPlaying() || clicked) {
        Request(1);
        if (m_pMoviePlayer) {
            m_pMoviePlayer->Stop();
        }
        m_moviePlaying = 0;
    }
}

// System inputs.

bool CSceneNovel::CanLoadPendingGame() {
    // Asked before transition 8 is requested, because the fade-out that follows clears the log and
    // stops the sound.
    const std::string& path = m_system.GetPendingLoadPath();
    if (m_ports.saveGame != nullptr && m_ports.saveGame->CanLoadGame(path)) {
        return true;
    }
    // Nothing is given up for a load that cannot happen: the log, the sound and the wait stay.
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("The saved game [%s] cannot be loaded; the load is dropped\n", path.c_str());
    }
    return false;
}

bool CSceneNovel::OpenSystemDialog(int index, uint32_t button) {
    // The index must be 0 to 2, since GetSystemDialog does not check it. The dialog needs both its
    // button bit in the mask and its own flag.
    const CNovelSystem::SystemDialog& dialog = m_system.GetSystemDialog(index);
    if (!m_system.IsButtonEnabled(button) || dialog.flag == 0 || m_ports.dialogs == nullptr) {
        return false;
    }
    return PushDialog(m_ports.dialogs->MakeUIDialog(dialog.script));
}

bool CSceneNovel::HandleSystemInput() {
    // Taken whether or not it is acted on: a request that leads nowhere is gone.
    const int32_t request = m_system.TakeRequest();
    switch (request) {
    case kRequestSystemDialog1:
        if (OpenSystemDialog(0, kButtonSystemDialog1)) {
            return true;
        }
        break;
    case kRequestSystemDialog2:
        if (OpenSystemDialog(1, kButtonSystemDialog2)) {
            return true;
        }
        break;
    case kRequestSystemDialog3:
        if (OpenSystemDialog(2, kButtonSystemDialog3)) {
            return true;
        }
        break;
    case kRequestLoad:
        if (CanLoadPendingGame()) {
            Request(8);
            return true;
        }
        break;
    default:
        break;
    }

    CVirtualInputDevice* input = Input();
    CVCPointer& pointer = m_system.GetVCPU().GetPointer();
    if (input != nullptr && input->IsRightClick() && pointer.IsPendingCall()) {
        // Runs the pending call as story code: the pointer moves into it and transition 1 starts
        // the machine there. SaveState must see the wait still current, as OnYield puts that state
        // back at the return.
        pointer.CallPending();
        Request(1);
        SaveState();
        return true;
    }
    // The wheel and the log button share one path, so the button mask blocks both. If no dialog
    // can be queued, the test below still gets its turn.
    if (((input != nullptr && input->IsWheelUp()) || request == kRequestLog) &&
        m_system.IsButtonEnabled(kButtonLog) && m_ports.dialogs != nullptr &&
        PushDialog(m_ports.dialogs->MakeLogDialog(kLogDialogScript))) {
        return true;
    }
    if (((input != nullptr && input->IsHideWindow()) || request == kRequestCG) &&
        m_system.IsButtonEnabled(kButtonCG) && ShowCG()) {
        return true;
    }
    return false;
}
