// The engine: owns the loaded scenes and their objects, runs the frame as a fixed list of named phases,
// keeps time, the task scheduler and engine routines, the input state, and talks to the devices that
// the backends implement. Backends and the app use this header; the game sees platform/ only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/tasks.h"

namespace tv {

/// Input as the backend saw it for one frame.
struct InputState {
    std::vector<Touch> touches;
    bool touchSupported = false;
    PointerKind lastPointer = PointerKind::Mouse;
    Vec2 mousePosition{0, 0};
    Vec2 mouseDelta{0, 0};
    std::array<bool, 3> mouseDown{};
    std::array<bool, 3> mouseHeld{};
    std::array<bool, 3> mouseUp{};
    std::set<std::string> keysDown;
    /// Keys held this frame (those that went down this frame included) and keys that went up.
    std::set<std::string> keysHeld;
    std::set<std::string> keysUp;
    /// Wheel notches this frame, positive away from the player.
    float wheel = 0;
    /// The text typed this frame (UTF-8, as the keyboard's layout makes it), empty when none.
    std::string text;
    bool gamepadConnected = false;
    /// Left stick, -1..1 each axis, y up.
    Vec2 gamepadStick{0, 0};
    std::set<std::string> gamepadDown;
    std::set<std::string> gamepadHeld;
};

/// Draws the scene; the window's OpenGL renderer or an offscreen one.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    /// Draws every camera of the engine's scenes into the screen (or their target textures).
    virtual void render(class Engine& engine) = 0;
    /// The last drawn frame as RGB rows bottom to top (nullptr if none).
    virtual std::shared_ptr<Texture2D> readPixels() = 0;
    /// Draws one camera at once, outside the frame (Camera::render). Devices that can't draw a camera on
    /// its own draw the whole scene, which draws that camera too.
    virtual void renderOnce(class Engine& engine, Camera& camera) {
        (void)camera;
        render(engine);
    }
};

/// Plays audio sources, one channel per source.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void play(std::uint64_t channel, const std::shared_ptr<AudioClip>& clip, float volume,
                      bool loop) = 0;
    virtual void stop(std::uint64_t channel) = 0;
    virtual void setVolume(std::uint64_t channel, float volume) = 0;
};

/// The desktop's services: URL opener and clipboard.
class SystemDevice {
public:
    virtual ~SystemDevice() = default;
    /// Opens a web address in the browser; false if it could not be handed over.
    virtual bool openURL(const std::string& url) = 0;
    virtual void setClipboard(const std::string& text) = 0;
    /// Hands a text and a picture file (empty: none) to the system's own share mechanism; false where
    /// there is none, and the text then goes to the clipboard.
    virtual bool share(const std::string& text, const std::string& subject, const std::string& file,
                       const std::string& mimeType) {
        (void)text, (void)subject, (void)file, (void)mimeType;
        return false;
    }
};

/// Names of the frame's phases, in order.
enum class Phase { Events, Input, Update, Tasks, Routines, LateUpdate, Render, EndOfFrame, Destroy, Count };
const char* phaseName(Phase p);

class TaskRunner;
struct RoundRecord;
class InputModel;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine in use (the last one made that is still alive).
    static Engine& current();
    static Engine* currentOrNull();

    void setRenderDevice(RenderDevice* d) { render_ = d; }
    RenderDevice* renderDevice() const { return render_; }
    void setAudioDevice(AudioDevice* d) { audio_ = d; }
    AudioDevice* audioDevice() const { return audio_; }
    void setSystemDevice(SystemDevice* d) { system_ = d; }
    SystemDevice* systemDevice() const { return system_; }

    void setScreenSize(int w, int h) {
        screenW_ = w;
        screenH_ = h;
    }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    /// The display's refresh rate in Hz, as the window backend found it (default 60).
    void setRefreshRate(int hz) { refreshRate_ = hz > 0 ? hz : 60; }
    int refreshRate() const { return refreshRate_; }

    /// Builds a registered scene at once, replacing the loaded one (for start-up and tests).
    void loadSceneNow(const std::string& name);
    /// Runs one frame of `dt` seconds (unscaled) with the given input.
    void frame(float dt, const InputState& input);
    /// Sends the pause notification (true: going to the background, false: back).
    void pause(bool paused);
    /// Sends the quit notification and destroys every object. The engine can't run frames afterwards.
    void quit();
    bool quitting() const { return quitting_; }
    /// A scene was asked for and replaces the loaded one at the start of the next frame: the frame being
    /// made shows a scene on its way out.
    bool sceneLoadPending() const { return !requestedScene_.empty(); }
    /// The frame being made is for the screen: no scene is on its way in and nothing asked to keep the
    /// last frame shown (Screen::keepShowingLastFrame).
    bool frameForTheScreen() const { return requestedScene_.empty() && !keepLastFrame_; }
    void keepShowingLastFrame() { keepLastFrame_ = true; }

    /// Runs the frame's input through the one-pointer input model (RoundRecord.h) so that rounds can be
    /// recorded and replayed exactly. The sessions of the window app and the driver turn it on.
    void setModelInput(bool on);
    bool modelInput() const { return modelInput_; }
    /// The input model, to start a replay from a record's input state.
    InputModel& inputModel();
    /// The random source's starting value for this run; round records keep it so a replay starts alike.
    void setSeed(std::uint64_t seed) { seed_ = seed; }
    std::uint64_t seed() const { return seed_; }
    /// Round recording (see platform/rounds.h): inside a frame the record starts with that frame.
    void beginRecording();
    void cancelRecording();
    bool recording() const;
    /// Ends the recording with the current frame; nothing when none was under way.
    std::unique_ptr<RoundRecord> finishRecording();
    /// Runs `fn` once at the end of phase `p` of the next frame that runs it (the current one when the
    /// phase is still to come): a replay presses a control where the player's game did.
    void atEndOfPhase(Phase p, std::function<void()> fn);

    /// Seconds each phase took in the last frame; zeros unless profiling is on.
    const std::array<double, static_cast<size_t>(Phase::Count)>& profile() const { return profile_; }
    /// Times each phase of every frame from now on (off by default: reading the clock nine times a
    /// frame is a noticeable part of a frame without a renderer).
    void setProfiling(bool on) { profiling_ = on; }

    // --- state read by the platform's operations -------------------------------------------------
    const InputState& input() const { return input_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double time() const { return time_; }
    double realtime() const { return realtime_; }
    float timeSinceLevelLoad() const { return static_cast<float>(time_ - levelLoadTime_); }
    int frameCount() const { return frameCount_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int f) { targetFrameRate_ = f; }
    int vSyncCount() const { return vSyncCount_; }
    void setVSyncCount(int v) { vSyncCount_ = v; }
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on) { fullscreen_ = on; }
    Phase phase() const { return phase_; }

    // --- objects ---------------------------------------------------------------------------------
    GameObject& createObject(std::string name);
    void destroyObject(GameObject* obj);
    void destroyComponent(Component* c);
    GameObject& instantiate(const GameObject& original, Transform* parent);
    void dontDestroyOnLoad(GameObject& obj);
    /// Every live object in load order (objects kept across loads included).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    void forEachComponent(bool includeInactive, const std::function<bool(Component&)>& fn);
    /// Called by GameObject::attach and setActive.
    void componentAdded(Component& c);
    void activeChanged(GameObject& obj, bool wasActiveInHierarchy);
    void componentEnabledChanged(Component& c);
    /// Called wherever what runs in a frame may change (components added, woken, enabled or disabled,
    /// objects activated, moved or destroyed), so the engine lists the components to run again.
    static void structureChanged() { ++structureVersion_; }
    /// Called where objects are made, moved under another parent or destroyed, and where components are
    /// added or destroyed: what the UI layout walks.
    static void hierarchyChanged() {
        ++hierarchyVersion_;
        ++structureVersion_;
    }
    /// Changes with every hierarchyChanged(); caches of the hierarchy compare it.
    static std::uint64_t hierarchyVersion() { return hierarchyVersion_; }

    void registerScene(const std::string& name, std::function<void()> builder);
    void requestScene(const std::string& name);
    const std::string& activeSceneName() const { return sceneName_; }
    bool hasScene(const std::string& name) const { return scenes_.count(name) != 0; }

    TaskRunner& scheduler() { return *scheduler_; }
    TaskRunner& routines() { return *routines_; }
    /// Is the task or routine with this id alive?
    bool taskRunning(std::uint64_t id) const;
    void killTask(std::uint64_t id);

    /// Identifies this engine instance (singleton caches reset when it changes).
    std::uint64_t generation() const { return generation_; }

private:
    void wake(GameObject& obj);
    void disableSubtree(GameObject& obj);
    void destroyNow(GameObject* obj, bool parentGoes);
    void freeDeadObjects();
    void destroyComponentNow(Component* c);
    void runDeferredDestruction();
    void unloadScene();
    /// The enabled, woken components on active objects, by execution order then load order; kept until
    /// the structure changes.
    const std::vector<Component*>& runList();
    /// From the run list, in its order: what may still need its start, what has a per-frame step and
    /// what has a late one (components whose step is the empty default are left out once known).
    struct StepLists {
        std::vector<Component*> unstarted, update, lateUpdate;
    };
    const StepLists& stepLists();
    static inline std::uint64_t structureVersion_ = 1;
    static inline std::uint64_t hierarchyVersion_ = 1;
    std::uint64_t runListVersion_ = 0;
    std::vector<Component*> runList_;

    RenderDevice* render_ = nullptr;
    AudioDevice* audio_ = nullptr;
    SystemDevice* system_ = nullptr;
    int screenW_ = 768, screenH_ = 1024;
    int refreshRate_ = 60;

    InputState input_;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, realtime_ = 0, levelLoadTime_ = 0;
    int frameCount_ = 0;
    float timeScale_ = 1;
    int targetFrameRate_ = 60;
    int vSyncCount_ = 0;
    bool fullscreen_ = false;
    Phase phase_ = Phase::Events;
    bool quitting_ = false;
    std::array<double, static_cast<size_t>(Phase::Count)> profile_{};
    bool profiling_ = false;
    StepLists stepLists_;
    std::uint64_t stepListsVersion_ = 0, stepListsChanges_ = 0;
    // What this frame's phases call, copied as each phase begins: the steps may change what runs.
    std::vector<Component*> starting_, updating_, lateUpdating_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> pendingObjects_;
    std::vector<Component*> pendingComponents_;
    std::uint64_t nextLoadOrder_ = 1;
    int building_ = 0;
    int sceneId_ = 0;
    std::string sceneName_;
    std::string requestedScene_;
    bool keepLastFrame_ = false;
    std::map<std::string, std::function<void()>> scenes_;

    bool modelInput_ = false;
    bool inFrame_ = false;
    std::uint64_t seed_ = 1;
    std::unique_ptr<InputModel> inputModel_;
    /// The current frame's input before the model took it, as events, and the time scale it began with.
    std::unique_ptr<RoundRecord> frameStart_;
    std::unique_ptr<RoundRecord> recording_;
    /// Pauses and resumes of the game since the last frame, in order (true: paused); the next frame's
    /// recorded events begin with them.
    std::vector<bool> pausesSinceFrame_;
    /// The screen size the last frame ran at (0: none ran yet); a record notes a change before a frame.
    int lastFrameW_ = 0, lastFrameH_ = 0;
    bool recordingStarted_ = false;
    std::vector<std::pair<Phase, std::function<void()>>> phaseHooks_;
    void runPhaseHooks(Phase p);

    std::unique_ptr<TaskRunner> scheduler_;
    std::unique_ptr<TaskRunner> routines_;
    std::uint64_t generation_;
    Engine* previous_ = nullptr;
};

/// Runs stepwise tasks: the scheduler (optional owner) and the routine runner (a host component).
class TaskRunner {
public:
    explicit TaskRunner(bool hosted) : hosted_(hosted) {}
    ~TaskRunner();
    /// Starts a task and runs its first step at once.
    TaskHandle start(Task task, Component* owner, std::string invokeName = {});
    /// Resumes every task whose wait is over. `endOfFrame` resumes the end-of-frame waits only.
    void step(bool endOfFrame);
    bool running(std::uint64_t id) const;
    void kill(std::uint64_t id);
    /// Kills every task hosted by (or owned by) this component.
    void killOwnedBy(const Component* c);
    /// Kills invocations of `name` (all invocations when empty) hosted by `c`.
    void killInvokes(const Component* c, const std::string& name);
    bool invoking(const Component* c, const std::string& name) const;
    int count() const;
    void clear();

private:
    struct Entry {
        std::uint64_t id;
        Task::Handle handle;
        Ref<Component> owner;
        const Component* ownerRaw;
        bool hasOwner;
        bool killed = false;
        bool running = false;
        std::string invokeName;
    };
    bool ready(const Entry& e, bool endOfFrame) const;
    void resume(Entry& e);
    void sweep();
    bool hosted_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

/// State of a subsystem that lasts for one engine (one app run): a fresh `S` whenever another engine has
/// taken over since the last call, so a restart starts from scratch.
template <class S> S& perEngineState() {
    static S state;
    static std::uint64_t generation = 0;
    Engine* e = Engine::currentOrNull();
    const std::uint64_t g = e ? e->generation() : 0;
    if (generation != g) {
        state = S{};
        generation = g;
    }
    return state;
}

} // namespace tv
