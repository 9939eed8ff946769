#pragma once
// The scene that plays the story. While it is the top of the stack it runs the novel machine
// once per frame until the machine yields, and turns the yield code into a wait: a line
// revealed character by character, a click, a timed wait, a direction, a choice, a movie, a
// dialog or the sequence that loads a saved game. Every frame, on top or not, it drives the
// sound managers, hands the pointer to the UI windows and draws the story; in the click and
// choice waits it also answers the player's system inputs.

#include "engine/core/QZFSM.h"
#include "game/scene/BaseSceneState.h"
#include "game/scene/ScenePorts.h"

#include <cstdint>
#include <memory>

class CNovelSystem;

// Yield codes of the novel machine.
enum NovelYield : int32_t {
    kYieldNone = 0,
    kYieldClick = 1,
    kYieldTimed = 2,
    kYieldText = 3,
    kYieldChoice = 4,
    kYieldEnd = 5,
    kYieldLoad = 6,
    kYieldReturn = 7,
    kYieldDialog = 8,
    kYieldDirection = 9,
    kYieldMovie = 10,
};

// The scene's states.
enum NovelSceneState : int32_t {
    kNovelRunning = 0,
    kNovelTextReveal = 1,
    kNovelClickWait = 2,
    kNovelTimedWait = 3,
    kNovelDirectionWait = 4,
    kNovelChoice = 5,
    kNovelChoiceEnd = 6,
    kNovelLoadFadeOut = 7,
    kNovelLoadFadeIn = 8,
    kNovelEnd = 9,
    kNovelMovie = 10,
};

// Scripts of the scene.
constexpr char kInitNovelScript[] = "AS\\InitNovel.as";
constexpr char kLogDialogScript[] = "AS\\LogDialog.as";
constexpr char kFadeOutLoadScript[] = "AS\\FadeLoad_000.as";
constexpr char kFadeInLoadScript[] = "AS\\FadeLoad_001.as";

class CSceneNovel : public IBaseSceneState {
public:
    // Frames of each half of the load sequence.
    static constexpr int32_t kLoadFadeFrames = 30;
    static constexpr uint32_t kSoundEffectChannels = 64;

    // The system and the ports outlive the scene; the movie player is the scene's own (null:
    // none).
    CSceneNovel(CNovelSystem& system, const NovelScenePorts& ports,
                std::unique_ptr<IMoviePlayerPort> moviePlayer);
    // The movie player goes with its quad, movie and texture.
    ~CSceneNovel() override;

    void Enter() override;
    // Every frame, suspended or not; only the top runs its story.
    void Update() override;
    void Exit() override;
    void Suspend() override { m_active = 0; }
    void Resume() override { m_active = 1; }

    virtual bool IsAdvanceOrSkip();
    // The wait the pending call returns to.
    virtual void SaveState();
    virtual void RestoreState();
    // The CG view over the scene; false when none can be made.
    virtual bool ShowCG();

    int GetState() const { return m_fsm.m_current; }
    int GetPendingTransition() const { return m_fsm.m_pending; }
    int32_t IsActive() const { return m_active; }
    int32_t GetCounter() const { return m_counter; }
    bool AcceptsUIClicks() const { return m_acceptsClicks != 0; }
    bool IsUIConsumed() const { return m_uiConsumed != 0; }
    bool IsMoviePlaying() const { return m_moviePlaying != 0; }
    int32_t GetSavedState() const { return m_savedState; }
    bool GetSavedAccept() const { return m_savedAccept != 0; }
    float GetPointerX() const { return m_pointerX; }
    float GetPointerY() const { return m_pointerY; }
    int32_t GetClick() const { return m_click; }

private:
    void Transition0() { Transition1(); }
    void Transition1();
    void Transition2();
    void Transition3();
    void Transition4();
    void Transition5();
    void Transition6();
    void Transition7();
    void Transition8();
    void Transition9();
    void Transition10();
    void Transition11();

    void Running();
    void TextReveal();
    void ClickWait();
    void TimedWait();
    void DirectionWait();
    void Choice();
    void ChoiceEnd();
    void LoadFadeOut();
    void LoadFadeIn();
    void End();
    void Movie();

    void OnYield(int32_t code);
    // The player's inputs of the click and choice waits; true when one was acted on.
    bool HandleSystemInput();
    // Pushes the scene over this one; false when there is none to push.
    bool PushDialog(std::unique_ptr<IBaseSceneState> state);
    // A system dialog's request when its button and flag allow it.
    bool OpenSystemDialog(int index, uint32_t button);
    // The pending load path can be loaded; otherwise one log line and false.
    bool CanLoadPendingGame();
    // Any key, click or wheel movement ends auto and skip mode.
    void CancelReadMode();
    void RevealEnd();
    void Request(int transition) { m_fsm.m_pending = transition; }

    CNovelSystem& m_system;
    NovelScenePorts m_ports;

    CQZFSM<CSceneNovel, 12, 11> m_fsm;
    float m_pointerX = 0.0f;
    float m_pointerY = 0.0f;
    int32_t m_click = 0;
    int32_t m_active = 0;
    int32_t m_counter = 0;
    uint8_t m_uiConsumed = 0;
    uint8_t m_acceptsClicks = 0;
    // A yield 7 with no call made returns to the running story.
    uint8_t m_savedAccept = 0;
    int32_t m_savedState = kNovelRunning;
    std::unique_ptr<IMoviePlayerPort> m_pMoviePlayer;
    uint8_t m_moviePlaying = 0;
};
