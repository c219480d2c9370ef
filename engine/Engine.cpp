// The frame loop, object lifecycle, scene loading and the task runners.
#include "engine/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/RoundRecord.h"
#include "engine/UiSystem.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace tv {

namespace {
Engine* gCurrent = nullptr;
std::uint64_t gGeneration = 0;
// Both runners of every engine draw from this counter, so an id names one task wherever it runs.
// It starts at 1 because a TaskHandle with id 0 stands for no task.
std::uint64_t gNextTaskId = 1;
using Clock = std::chrono::steady_clock;
} // namespace

const char* phaseName(Phase p) {
    switch (p) {
    case Phase::Events:
        return "events";
    case Phase::Input:
        return "input";
    case Phase::Update:
        return "update";
    case Phase::Tasks:
        return "tasks";
    case Phase::Routines:
        return "routines";
    case Phase::LateUpdate:
        return "late";
    case Phase::Render:
        return "render";
    case Phase::EndOfFrame:
        return "end-of-frame";
    case Phase::Destroy:
        return "destroy";
    default:
        return "?";
    }
}

Engine::Engine()
    : scheduler_(std::make_unique<TaskRunner>(false)), routines_(std::make_unique<TaskRunner>(true)),
      generation_(++gGeneration), previous_(gCurrent) {
    // The newest engine becomes current and remembers the one before it, which the destructor puts
    // back.
    gCurrent = this;
}

Engine::~Engine() {
    Engine* self = gCurrent;
    gCurrent = this; // objects' destructors may still ask for the engine
    // Tasks go before the objects, because destroying a suspended coroutine destroys its locals,
    // and those may still refer to objects.
    scheduler_->clear();
    routines_->clear();
    while (!objects_.empty()) {
        // Taken out of the list before it is destroyed, so code run by its destructor does not
        // find a half-destroyed object there.
        auto obj = std::move(objects_.back());
        objects_.pop_back();
        obj.reset();
    }
    // If another engine was current when this one was destroyed, it stays current; otherwise the
    // one before this takes over.
    gCurrent = (self == this) ? previous_ : self;
}

Engine& Engine::current() {
    assert(gCurrent && "no engine");
    return *gCurrent;
}
Engine* Engine::currentOrNull() {
    return gCurrent;
}

// --- objects -------------------------------------------------------------------------------------

GameObject& Engine::createObject(std::string name) {
    auto obj = std::unique_ptr<GameObject>(new GameObject());
    obj->name_ = std::move(name);
    // Ties the object to the current scene, which is how unloadScene() finds it later.
    obj->sceneId_ = sceneId_;
    obj->loadOrder_ = nextLoadOrder_++;
    GameObject& ref = *obj;
    objects_.push_back(std::move(obj));
    hierarchyChanged();
    return ref;
}

void Engine::componentAdded(Component& c) {
    c.loadOrder_ = nextLoadOrder_++;
    hierarchyChanged();
    if (building_ > 0) return; // the scene wakes as a whole once built
    if (c.gameObject().activeInHierarchy()) {
        if (!c.awoken_) {
            // Set before awake(), so that a nested activation during the call does not wake the
            // component a second time.
            c.awoken_ = true;
            structureChanged();
            c.awake();
        }
        // Checked again because awake() may have switched the object or the component off.
        if (c.enabled_ && !c.enabledCalled_ && c.gameObject().activeInHierarchy()) {
            c.enabledCalled_ = true;
            c.onEnable();
        }
    }
}

void Engine::wake(GameObject& obj) {
    // Awake and enable the components of an object that is (now) active in the hierarchy.
    if (!obj.activeInHierarchy() || obj.destroyPending_) return;
    // Walked by index with the size read each time, since awake() and onEnable() may add
    // components to this object and move the array.
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->destroyPending_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            structureChanged();
            c->awake();
        }
        // An awake() that switches its object off ends the pass; the remaining components wake
        // when the object next becomes active.
        if (!obj.activeInHierarchy()) return;
        if (c->enabled_ && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            c->onEnable();
        }
    }
}

void Engine::disableSubtree(GameObject& obj) {
    for (auto& c : obj.components_) {
        // Routines end when their object is switched off and do not come back with it. Tasks of
        // the scheduler are left alone here.
        routines_->killOwnedBy(c.get());
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
    }
    // A child that is switched off itself was already inactive before its parent, so it has
    // nothing to disable.
    for (Transform* ch : obj.transform_.children_)
        if (ch->owner_->activeSelf_) disableSubtree(*ch->owner_);
}

void Engine::activeChanged(GameObject& obj, bool wasActive) {
    bool now = obj.activeInHierarchy();
    // Only a change of the state in the hierarchy counts: switching on a child under an inactive
    // parent wakes nothing yet. During a build, waking is left to whoever started the build.
    if (wasActive == now || building_ > 0) return;
    if (now) {
        std::function<void(GameObject&)> up = [&](GameObject& g) {
            if (!g.activeSelf_) return;
            wake(g);
            // Copied because the callbacks run by wake() may add, move or remove children.
            auto kids = g.transform_.children_;
            for (Transform* ch : kids)
                up(*ch->owner_);
        };
        up(obj);
    } else {
        disableSubtree(obj);
    }
}

void Engine::componentEnabledChanged(Component& c) {
    if (building_ > 0 || !c.gameObject().activeInHierarchy() || c.destroyPending_) return;
    // enabledCalled_ pairs the callbacks: onEnable() runs only if the last one was onDisable() or
    // neither has run, so setting the same state twice calls nothing.
    if (c.enabled_ && !c.enabledCalled_) {
        if (!c.awoken_) {
            c.awoken_ = true;
            structureChanged();
            c.awake();
        }
        c.enabledCalled_ = true;
        c.onEnable();
    } else if (!c.enabled_ && c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
}

void Engine::destroyObject(GameObject* obj) {
    if (!obj || obj->destroyPending_) return;
    hierarchyChanged();
    // The whole subtree is marked at once, which hides it from updates and searches for the rest
    // of the frame, while the memory stays until runDeferredDestruction().
    std::function<void(GameObject&)> mark = [&](GameObject& g) {
        g.destroyPending_ = true;
        for (Transform* ch : g.transform_.children_)
            mark(*ch->owner_);
    };
    mark(*obj);
    // Only the top object is queued, as its descendants are destroyed along with it. A descendant
    // destroyed earlier on its own is in the queue too, and is skipped there once dead.
    pendingObjects_.push_back(obj);
}

void Engine::destroyComponent(Component* c) {
    if (!c || c->destroyPending_) return;
    c->destroyPending_ = true;
    hierarchyChanged();
    pendingComponents_.push_back(c);
}

void Engine::destroyComponentNow(Component* c) {
    GameObject& g = c->gameObject();
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
    }
    // A component that never woke gets no onDestroy(), so that callback can count on awake()
    // having run.
    if (c->awoken_) c->onDestroy();
    scheduler_->killOwnedBy(c);
    routines_->killOwnedBy(c);
    // References go empty only after the callbacks, so code called from onDisable() and
    // onDestroy() can still reach the component.
    c->life_->alive = false;
    auto it = std::find_if(g.components_.begin(), g.components_.end(), [&](auto& p) { return p.get() == c; });
    if (it != g.components_.end()) g.components_.erase(it);
    hierarchyChanged();
}

void Engine::destroyNow(GameObject* obj, bool parentGoes) {
    // Children first, then the object itself; callbacks run before anything is freed. The object stays
    // allocated (dead) until freeDeadObjects(), so that pointers held by the batch stay valid.
    auto kids = obj->transform_.children_;
    for (Transform* ch : kids)
        destroyNow(ch->owner_, true);
    // The children were told that their parent goes too, so they did not remove themselves; the
    // list is emptied in one go instead.
    obj->transform_.children_.clear();
    // Every component of the object is disabled before the first is destroyed, so an onDisable()
    // can still use its neighbours.
    for (auto& c : obj->components_) {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
    }
    for (auto& c : obj->components_) {
        if (c->awoken_) c->onDestroy();
        scheduler_->killOwnedBy(c.get());
        routines_->killOwnedBy(c.get());
        c->life_->alive = false;
    }
    obj->life_->alive = false;
    if (Transform* p = obj->transform_.parent_) {
        // A parent that goes too forgets all its children at once.
        if (!parentGoes) {
            // Only the top of a destroyed tree has a surviving parent, and that parent must not
            // keep a pointer to freed memory.
            auto& v = p->children_;
            v.erase(std::remove(v.begin(), v.end(), &obj->transform_), v.end());
        }
        obj->transform_.parent_ = nullptr;
    }
    hierarchyChanged();
}

void Engine::freeDeadObjects() {
    // One pass over the objects for the whole batch: freeing n of N objects costs N, not n * N.
    std::vector<std::unique_ptr<GameObject>> dead;
    std::erase_if(objects_, [&](std::unique_ptr<GameObject>& o) {
        if (o->life_->alive) return false;
        // Moved aside first, so that destructors run after the list is whole again and not while
        // it is being compacted.
        dead.push_back(std::move(o));
        return true;
    });
    dead.clear();
    hierarchyChanged();
}

void Engine::runDeferredDestruction() {
    // Callbacks may destroy further things; these land in the emptied queues and are handled by
    // another round of this same call.
    while (!pendingComponents_.empty() || !pendingObjects_.empty()) {
        // Each round works on its own batch, since the callbacks may append to the member list
        // during the loop.
        auto comps = std::move(pendingComponents_);
        pendingComponents_.clear();
        for (Component* c : comps) {
            // Skip components whose object goes too (handled with the object).
            if (!c->gameObject().destroyPending_) destroyComponentNow(c);
        }
        auto objs = std::move(pendingObjects_);
        pendingObjects_.clear();
        bool any = false;
        for (GameObject* o : objs) {
            // An object may already be gone as a child of another destroyed one (dead, not yet freed).
            if (!o->life_->alive) continue;
            destroyNow(o, false);
            any = true;
        }
        // Freed once the whole batch is dead, because later entries of `objs` may point to objects
        // that died with an earlier one.
        if (any) freeDeadObjects();
    }
}

// Works in three stages: copy the tree, redirect references between its parts, then wake it. Each
// stage needs the one before it to be complete.
GameObject& Engine::instantiate(const GameObject& original, Transform* parent) {
    CloneMap map;
    std::vector<std::pair<GameObject*, Component*>> made;
    std::function<GameObject&(const GameObject&, Transform*)> copy = [&](const GameObject& src,
                                                                         Transform* p) -> GameObject& {
        GameObject& dst = createObject(src.name());
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.activeSelf_ = src.activeSelf_;
        // The switch was copied straight into the field, without the activation callbacks, so the
        // cached hierarchy state has to be brought up to date by hand.
        dst.refreshActiveInHierarchy();
        dst.transform_.localPosition_ = src.transform_.localPosition_;
        dst.transform_.localRotation_ = src.transform_.localRotation_;
        dst.transform_.localScale_ = src.transform_.localScale_;
        dst.transform_.layoutOffset_ = src.transform_.layoutOffset_;
        map.add(&src, &dst);
        if (p) dst.transform_.setParent(p, false);
        for (auto& c : src.components_) {
            if (c->destroyPending_) continue;
            auto cc = c->clone();
            if (!cc) {
                Log::warning("instantiate: a component of '" + src.name() + "' cannot be copied; skipped");
                continue;
            }
            Component* raw = cc.get();
            cc->owner_ = &dst;
            cc->loadOrder_ = nextLoadOrder_++;
            dst.components_.push_back(std::move(cc));
            hierarchyChanged();
            // Records which copy stands for which original; the children are entered the same way
            // by the recursive calls.
            map.add(c.get(), raw);
            made.emplace_back(&dst, raw);
        }
        for (Transform* ch : src.transform_.children_)
            copy(*ch->owner_, &dst.transform_);
        return dst;
    };
    // Holds back waking while the copy is incomplete. It is a counter and not a flag because a
    // scene builder may instantiate during its own build.
    building_++;
    GameObject& root = copy(original, parent);
    building_--;
    // Waits until all parts are copied, as a component may refer to a child that is copied after
    // it. It comes before waking, so awake() already sees the copy's own parts and not the
    // original's.
    for (auto& [obj, comp] : made)
        comp->remapReferences(map);
    // Inside a scene build the copies stay asleep; loadSceneNow() wakes them together with the
    // rest of the scene.
    if (building_ == 0) {
        std::function<void(GameObject&)> up = [&](GameObject& g) {
            wake(g);
            auto kids = g.transform_.children_;
            for (Transform* ch : kids)
                if (ch->owner_->activeSelf_) up(*ch->owner_);
        };
        if (root.activeInHierarchy()) up(root);
    }
    return root;
}

void Engine::dontDestroyOnLoad(GameObject& obj) {
    Transform* t = &obj.transform_;
    // Unloading starts from root objects, so keeping only a child would not help: the whole tree
    // is kept from its root down.
    while (t->parent_)
        t = t->parent_;
    std::function<void(GameObject&)> mark = [&](GameObject& g) {
        // unloadScene() picks the objects that carry the current scene's number, and this value
        // keeps the tree out of that choice.
        g.sceneId_ = -1;
        for (Transform* ch : g.transform_.children_)
            mark(*ch->owner_);
    };
    mark(*t->owner_);
}

void Engine::forEachComponent(bool includeInactive, const std::function<bool(Component&)>& fn) {
    // Indexes instead of iterators let `fn` create objects or components during the walk; those
    // appended at the end are visited as well. A false answer from `fn` ends the walk.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* g = objects_[i].get();
        if (g->destroyPending_) continue;
        if (!includeInactive && !g->activeInHierarchy()) continue;
        for (size_t k = 0; k < g->components_.size(); ++k) {
            Component* c = g->components_[k].get();
            if (c->destroyPending_) continue;
            if (!fn(*c)) return;
        }
    }
}

// --- scenes --------------------------------------------------------------------------------------

void Engine::registerScene(const std::string& name, std::function<void()> builder) {
    scenes_[name] = std::move(builder);
}

void Engine::requestScene(const std::string& name) {
    if (!scenes_.count(name)) {
        Log::error("Scene '" + name + "' couldn't be loaded: no scene of that name is registered.");
        return;
    }
    // Only noted here and loaded at the start of the next frame, so the caller's scene stays
    // intact until then. Of several requests in one frame the last wins.
    requestedScene_ = name;
}

void Engine::unloadScene() {
    // Everything of the current scene goes at once; objects kept across loads stay.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (o->sceneId_ == sceneId_ && !o->transform_.parent_) roots.push_back(o.get());
    for (GameObject* r : roots)
        destroyObject(r);
    // Run at once and not at the end of the frame, so the old scene's callbacks are over before
    // the new one is built.
    runDeferredDestruction();
}

void Engine::loadSceneNow(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        Log::error("Scene '" + name + "' couldn't be loaded: no scene of that name is registered.");
        return;
    }
    // Must come before the scene number goes up, since unloading looks for objects that carry the
    // old number.
    unloadScene();
    ++sceneId_;
    sceneName_ = name;
    levelLoadTime_ = time_;
    // Taken after unloading, so everything from this index on was made by the builder; kept
    // objects lie before it.
    size_t first = objects_.size();
    building_++;
    auto builder = it->second; // the builder may register scenes
    builder();
    building_--;
    // Gives the rectangles their sizes before the first awake() may read them.
    ui::layoutAll();
    // Wake the new scene in load order.
    std::vector<std::pair<GameObject*, std::weak_ptr<LifeToken>>> fresh;
    // Waking one object may get another freed, so each pointer travels with a life token and is
    // used only while that token is alive.
    for (size_t i = first; i < objects_.size(); ++i)
        fresh.emplace_back(objects_[i].get(), objects_[i]->lifeToken());
    for (auto& [g, life] : fresh) {
        auto token = life.lock();
        if (token && token->alive) wake(*g);
    }
}

// --- the frame -----------------------------------------------------------------------------------

const std::vector<Component*>& Engine::runList() {
    // The list is rebuilt only after a structure change; otherwise a frame reuses it without
    // visiting the objects.
    if (runListVersion_ == structureVersion_) return runList_;
    auto& list = runList_;
    list.clear();
    for (auto& o : objects_) {
        if (o->destroyPending_ || !o->activeInHierarchy()) continue;
        for (auto& c : o->components_)
            if (c->enabled_ && !c->destroyPending_ && c->awoken_) list.push_back(c.get());
    }
    // A stable sort leaves components of equal execution order in object order, and within an
    // object in component order.
    std::stable_sort(list.begin(), list.end(),
                     [](Component* a, Component* b) { return a->executionOrder() < b->executionOrder(); });
    runListVersion_ = structureVersion_;
    return list;
}

const Engine::StepLists& Engine::stepLists() {
    const std::vector<Component*>& all = runList();
    // Two things make these lists stale: a new run list, and a change in which steps a component
    // takes, such as its start, which removes it from `unstarted`.
    if (stepListsVersion_ == runListVersion_ && stepListsChanges_ == Component::stepChanges_)
        return stepLists_;
    auto& l = stepLists_;
    l.unstarted.clear();
    l.update.clear();
    l.lateUpdate.clear();
    for (Component* c : all) {
        if (!c->started_) l.unstarted.push_back(c);
        if (!c->noUpdate_) l.update.push_back(c);
        if (!c->noLateUpdate_) l.lateUpdate.push_back(c);
    }
    stepListsVersion_ = runListVersion_;
    stepListsChanges_ = Component::stepChanges_;
    return l;
}

void Engine::frame(float dt, const InputState& input) {
    if (quitting_) return;
    // Another engine may be current when this frame begins; it is put back at the end, so several
    // engines can take turns.
    Engine* prev = gCurrent;
    gCurrent = this;
    const bool profiling = profiling_;
    auto mark = profiling ? Clock::now() : Clock::time_point{};
    auto lap = [&](Phase p) {
        if (!profiling) return;
        auto now = Clock::now();
        profile_[static_cast<size_t>(p)] = std::chrono::duration<double>(now - mark).count();
        mark = now;
    };

    phase_ = Phase::Events;
    keepLastFrame_ = false;
    if (!requestedScene_.empty()) {
        std::string name = std::move(requestedScene_);
        // Emptied before loading, so that a request made while the new scene wakes is kept for the
        // next frame.
        requestedScene_.clear();
        loadSceneNow(name);
    }
    ++frameCount_;
    inFrame_ = true;
    if (modelInput_) {
        auto& model = inputModel();
        if (!frameStart_) frameStart_ = std::make_unique<RoundRecord>();
        // Read before follow() takes this frame's input, so it is the state from which the frame
        // has to be replayed.
        frameStart_->start = model.carry();
        frameStart_->timeScale = timeScale_;
        frameStart_->frames.assign(1, RoundFrame{dt, {}});
        input_ = model.follow(input, &frameStart_->frames[0].events);
        // What changed since the last frame besides the input: the screen's size, pauses and resumes.
        const bool resized = lastFrameW_ > 0 && (lastFrameW_ != screenW_ || lastFrameH_ != screenH_);
        if (resized || !pausesSinceFrame_.empty()) {
            std::vector<InputEvent> before;
            if (resized)
                before.push_back(InputEvent{InputEvent::Kind::Resize,
                                            {static_cast<float>(screenW_), static_cast<float>(screenH_)},
                                            {}});
            for (bool paused : pausesSinceFrame_)
                before.push_back(InputEvent{
                    paused ? InputEvent::Kind::AppPause : InputEvent::Kind::AppResume, {0, 0}, {}});
            auto& events = frameStart_->frames[0].events;
            // These happened before the frame's input and go in front of it. A resize followed by
            // a pause and a resume gives Resize, AppPause, AppResume, then the input events.
            events.insert(events.begin(), before.begin(), before.end());
            pausesSinceFrame_.clear();
        }
        lastFrameW_ = screenW_;
        lastFrameH_ = screenH_;
        if (recording_ && recordingStarted_) recording_->frames.push_back(frameStart_->frames[0]);
        if (recording_ && !recordingStarted_) {
            // Begun between frames: this frame is the first.
            recording_->frames.push_back(frameStart_->frames[0]);
            recordingStarted_ = true;
        }
    } else {
        input_ = input;
        // Without the input model a recorded frame keeps its duration and an empty event list.
        if (recording_) {
            recording_->frames.push_back(RoundFrame{dt, {}});
            recordingStarted_ = true;
        }
    }
    unscaledDeltaTime_ = dt;
    // Game time follows the scale and real time does not: with dt 0.02 and a scale of 0.5, time_
    // grows by 0.01 and realtime_ by 0.02.
    deltaTime_ = dt * timeScale_;
    time_ += deltaTime_;
    realtime_ += dt;
    lap(Phase::Events);
    // Hooks run after the lap, so in a profile their time counts towards the phase that follows.
    runPhaseHooks(Phase::Events);

    phase_ = Phase::Input;
    // Pointer hits are tested against the rectangles, which must first reflect whatever changed
    // since the last layout.
    ui::layoutAll();
    ui::detail::processPointerEvents(*this);
    lap(Phase::Input);
    runPhaseHooks(Phase::Input);

    phase_ = Phase::Update;
    {
        // Both lists as the phase begins (a start may add components: they run from the next frame).
        const StepLists& steps = stepLists();
        // Copied because callbacks may change the structure, and the next call of stepLists()
        // would then rewrite the lists under the loops.
        starting_ = steps.unstarted;
        updating_ = steps.update;
    }
    // All starts run before the first update, so an update can rely on what other components set
    // up in start(). Each entry is checked again because an earlier callback may have switched it
    // off.
    for (Component* c : starting_) {
        if (!c->started_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            // Makes stepLists() rebuild, or the component would stay among the unstarted ones.
            ++Component::stepChanges_;
            c->start();
        }
    }
    for (Component* c : updating_) {
        if (c->started_ && !c->noUpdate_ && c->isActiveAndEnabled() && !c->destroyPending_) c->update();
    }
    lap(Phase::Update);

    phase_ = Phase::Tasks;
    // First of two passes: this one resumes tasks that wait for time, frames or other tasks, and
    // the pass after rendering resumes those that wait for the end of the frame.
    scheduler_->step(false);
    lap(Phase::Tasks);

    phase_ = Phase::Routines;
    routines_->step(false);
    lap(Phase::Routines);

    phase_ = Phase::LateUpdate;
    // Fetched anew, so components switched off during the update are gone from it. One that was
    // added this frame may be listed but is passed over until it has started.
    lateUpdating_ = stepLists().lateUpdate;
    for (Component* c : lateUpdating_)
        if (c->started_ && !c->noLateUpdate_ && c->isActiveAndEnabled() && !c->destroyPending_)
            c->lateUpdate();
    lap(Phase::LateUpdate);

    phase_ = Phase::Render;
    // Updates and tasks may have moved or resized things since the layout before input, and
    // drawing needs the final places.
    ui::layoutAll();
    if (render_) render_->render(*this);
    lap(Phase::Render);

    phase_ = Phase::EndOfFrame;
    scheduler_->step(true);
    routines_->step(true);
    ui::detail::endFrame();
    lap(Phase::EndOfFrame);

    phase_ = Phase::Destroy;
    runDeferredDestruction();
    lap(Phase::Destroy);
    runPhaseHooks(Phase::Destroy);
    inFrame_ = false;
    // With no engine current before the frame, this one stays current, so calls made between
    // frames still find it.
    gCurrent = prev ? prev : this;
}

void Engine::setModelInput(bool on) {
    modelInput_ = on;
}

InputModel& Engine::inputModel() {
    if (!inputModel_) inputModel_ = std::make_unique<InputModel>();
    return *inputModel_;
}

void Engine::beginRecording() {
    recording_ = std::make_unique<RoundRecord>();
    recording_->width = screenW_;
    recording_->height = screenH_;
    recording_->seed = seed_;
    // Begun during a frame, the recording includes that frame from its start, with the input,
    // carry and time scale it began with. Begun between frames, it starts with the next one.
    if (inFrame_ && frameStart_) {
        recording_->play = "input";
        recording_->start = frameStart_->start;
        recording_->timeScale = frameStart_->timeScale;
        recording_->frames = frameStart_->frames;
        // The current frame is already in the record, so frame() adds only the ones after it.
        recordingStarted_ = true;
    } else {
        recording_->play = "before";
        recording_->start = modelInput_ ? inputModel().carry() : InputCarry{};
        recording_->timeScale = timeScale_;
        recordingStarted_ = false;
    }
}

void Engine::cancelRecording() {
    recording_.reset();
    recordingStarted_ = false;
}

bool Engine::recording() const {
    return recording_ != nullptr;
}

std::unique_ptr<RoundRecord> Engine::finishRecording() {
    recordingStarted_ = false;
    // Moving the record out leaves the member null, so recording() answers false from here on.
    return std::move(recording_);
}

void Engine::atEndOfPhase(Phase p, std::function<void()> fn) {
    phaseHooks_.emplace_back(p, std::move(fn));
}

void Engine::runPhaseHooks(Phase p) {
    if (phaseHooks_.empty()) return;
    // Due hooks are taken out before any runs, so a hook may register another without disturbing
    // the walk. One registered for the same phase waits for that phase's next turn.
    std::vector<std::function<void()>> due;
    for (auto it = phaseHooks_.begin(); it != phaseHooks_.end();) {
        if (it->first == p) {
            due.push_back(std::move(it->second));
            it = phaseHooks_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& fn : due)
        fn();
}

void Engine::pause(bool paused) {
    // A round record keeps it: what the game does when paused (a round waits behind its overlay) is
    // part of the round.
    if (modelInput_) pausesSinceFrame_.push_back(paused);
    Engine* prev = gCurrent;
    gCurrent = this;
    // A copy, since a callback may change the structure and have the shared list rebuilt during
    // the loop.
    std::vector<Component*> list = runList();
    for (Component* c : list)
        if (c->isActiveAndEnabled()) c->onApplicationPause(paused);
    gCurrent = prev ? prev : this;
}

void Engine::quit() {
    if (quitting_) return;
    Engine* prev = gCurrent;
    gCurrent = this;
    // The quit callbacks come first, while all objects still exist; after that frame() returns at
    // once.
    std::vector<Component*> list = runList();
    for (Component* c : list)
        if (c->isActiveAndEnabled()) c->onApplicationQuit();
    quitting_ = true;
    std::vector<GameObject*> roots;
    // Not limited to the current scene: objects kept across scene loads go as well.
    for (auto& o : objects_)
        if (!o->transform_.parent_) roots.push_back(o.get());
    for (GameObject* r : roots)
        destroyObject(r);
    runDeferredDestruction();
    scheduler_->clear();
    routines_->clear();
    gCurrent = prev ? prev : this;
}

bool Engine::taskRunning(std::uint64_t id) const {
    // A handle does not say which runner has its task, so both are asked; ids are unique across
    // them.
    return scheduler_->running(id) || routines_->running(id);
}

void Engine::killTask(std::uint64_t id) {
    scheduler_->kill(id);
    routines_->kill(id);
}

// --- task runners --------------------------------------------------------------------------------

TaskRunner::~TaskRunner() {
    clear();
}

void TaskRunner::clear() {
    // A coroutine cannot be destroyed while it is executing, for instance when it causes this call
    // itself. Such an entry stays, marked as killed, and a later sweep removes it.
    for (auto& e : entries_)
        if (e->handle && !e->running) {
            e->handle.destroy();
            e->handle = {};
        }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->running; }),
                   entries_.end());
    for (auto& e : entries_)
        e->killed = true;
}

TaskHandle TaskRunner::start(Task task, Component* owner, std::string invokeName) {
    auto h = task.release();
    if (!h) return {};
    if (hosted_ && (!owner || !owner->gameObject().activeInHierarchy())) {
        // A routine can't run on an inactive host.
        if (owner)
            Log::warning("A routine couldn't be started on '" + owner->gameObject().name() +
                         "' because the object is inactive.");
        h.destroy();
        return {};
    }
    auto e = std::make_unique<Entry>();
    e->id = gNextTaskId++;
    e->handle = h;
    e->owner = Ref<Component>(owner);
    // Serves only for comparing addresses; whether the owner is still alive is asked of the
    // `owner` reference.
    e->ownerRaw = owner;
    e->hasOwner = owner != nullptr;
    e->invokeName = std::move(invokeName);
    Entry& ref = *e;
    std::uint64_t id = e->id;
    entries_.push_back(std::move(e));
    // The task runs at once, inside this call, up to its first wait. The entry is held by pointer,
    // so `ref` stays valid even if the task starts others and the list grows.
    resume(ref);
    return TaskHandle(id);
}

bool TaskRunner::ready(const Entry& e, bool endOfFrame) const {
    if (e.killed || !e.handle || e.running) return false;
    if (e.hasOwner) {
        Component* o = e.owner.get();
        if (!o) return false;
        // Hosted tasks need an active object; tasks of the scheduler need only a living owner, or
        // none.
        if (hosted_ && !o->gameObject().activeInHierarchy()) return false;
    }
    const auto& w = e.handle.promise().wait;
    Engine& eng = Engine::current();
    std::uint64_t frame = static_cast<std::uint64_t>(eng.frameCount());
    switch (w.kind) {
    case detail::WaitKind::None:
        return !endOfFrame;
    case detail::WaitKind::NextFrame:
        // A task that waits in frame 10 resumes in frame 11, never again within frame 10.
        return !endOfFrame && frame > w.frame;
    case detail::WaitKind::Seconds:
        // Scaled time: this wait stands still while the time scale is 0, unlike the RealSeconds
        // wait below.
        return !endOfFrame && eng.time() >= w.until;
    case detail::WaitKind::RealSeconds:
        return !endOfFrame && eng.realtime() >= w.until;
    case detail::WaitKind::EndOfFrame:
        // The same frame is enough here: a wait begun during an update ends after that frame's
        // rendering.
        return endOfFrame && frame >= w.frame;
    case detail::WaitKind::Task:
        // Needs a later frame as well as a finished task, so waiting for a task that is already
        // over still costs one frame. An unknown id counts as finished.
        return !endOfFrame && frame > w.frame && !eng.taskRunning(w.task);
    }
    return false;
}

void TaskRunner::resume(Entry& e) {
    // While this is set, kill() and clear() only mark the entry, as its coroutine frame is in use.
    e.running = true;
    // Cleared first, since the coroutine sets its next wait while it runs; clearing afterwards
    // would erase that.
    e.handle.promise().wait = {};
    e.handle.resume();
    e.running = false;
    // A finished task is marked like a killed one, so running() answers false at once and the next
    // sweep frees it.
    if (e.handle.done()) e.killed = true;
}

void TaskRunner::step(bool endOfFrame) {
    // Tasks started during this pass have already run their first part, so the old count keeps
    // them out until the next pass. The second bound covers a clear() that shortens the list
    // meanwhile.
    size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.hasOwner && !e.killed && !e.owner.get()) e.killed = true;
        // A routine on an inactive object ends here instead of pausing until the object is active
        // again.
        if (hosted_ && e.hasOwner && !e.killed && e.owner.get() && !e.owner->gameObject().activeInHierarchy())
            e.killed = true;
        if (ready(e, endOfFrame)) resume(e);
    }
    sweep();
}

void TaskRunner::sweep() {
    for (auto& e : entries_)
        if (e->killed && !e->running && e->handle) {
            e->handle.destroy();
            e->handle = {};
        }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](auto& e) { return e->killed && !e->running && !e->handle; }),
                   entries_.end());
}

bool TaskRunner::running(std::uint64_t id) const {
    for (auto& e : entries_)
        if (e->id == id) return !e->killed;
    return false;
}

void TaskRunner::kill(std::uint64_t id) {
    for (auto& e : entries_)
        if (e->id == id) e->killed = true;
    bool anyRunning = std::any_of(entries_.begin(), entries_.end(), [](auto& e) { return e->running; });
    // Erasing entries while a task runs would shift the list under step(), which is walking it by
    // index; the marked entry is then left for a later sweep.
    if (!anyRunning) sweep();
}

void TaskRunner::killOwnedBy(const Component* c) {
    for (auto& e : entries_)
        if (e->hasOwner && e->ownerRaw == c) e->killed = true;
    bool anyRunning = std::any_of(entries_.begin(), entries_.end(), [](auto& e) { return e->running; });
    if (!anyRunning) sweep();
}

void TaskRunner::killInvokes(const Component* c, const std::string& name) {
    // Only tasks with an invoke name are touched. An empty `name` matches all of those of `c`,
    // while its unnamed tasks go on.
    for (auto& e : entries_)
        if (e->ownerRaw == c && !e->invokeName.empty() && (name.empty() || e->invokeName == name))
            e->killed = true;
    bool anyRunning = std::any_of(entries_.begin(), entries_.end(), [](auto& e) { return e->running; });
    if (!anyRunning) sweep();
}

bool TaskRunner::invoking(const Component* c, const std::string& name) const {
    for (auto& e : entries_)
        if (!e->killed && e->ownerRaw == c && !e->invokeName.empty() &&
            (name.empty() || e->invokeName == name))
            return true;
    return false;
}

int TaskRunner::count() const {
    int n = 0;
    for (auto& e : entries_)
        if (!e->killed) ++n;
    return n;
}

// --- platform operations that read the engine ----------------------------------------------------

namespace detail {
std::uint64_t waitFrame() {
    return static_cast<std::uint64_t>(Engine::current().frameCount());
}
double waitClock() {
    return Engine::current().time();
}
double waitRealClock() {
    return Engine::current().realtime();
}
} // namespace detail

bool TaskHandle::running() const {
    // Also false without an engine, so a handle may be asked after its engine is gone.
    return id_ != 0 && Engine::currentOrNull() && Engine::current().taskRunning(id_);
}
void TaskHandle::kill() {
    if (id_ != 0 && Engine::currentOrNull()) Engine::current().killTask(id_);
}

namespace tasks {
TaskHandle run(Task task, Component* owner) {
    return Engine::current().scheduler().start(std::move(task), owner);
}
int count() {
    return Engine::current().scheduler().count();
}
} // namespace tasks

float Time::deltaTime() {
    return Engine::current().deltaTime();
}
float Time::unscaledDeltaTime() {
    return Engine::current().unscaledDeltaTime();
}
float Time::timeSinceLevelLoad() {
    return Engine::current().timeSinceLevelLoad();
}
double Time::time() {
    return Engine::current().time();
}
double Time::realtime() {
    return Engine::current().realtime();
}
int Time::frameCount() {
    return Engine::current().frameCount();
}
float Time::timeScale() {
    return Engine::current().timeScale();
}
void Time::setTimeScale(float s) {
    Engine::current().setTimeScale(s);
}

bool Display::fullscreen() {
    return Engine::current().fullscreen();
}
void Display::setFullscreen(bool on) {
    Engine::current().setFullscreen(on);
}
int FrameRate::target() {
    return Engine::current().targetFrameRate();
}
void FrameRate::setTarget(int fps) {
    Engine::current().setTargetFrameRate(fps);
}
int FrameRate::vSyncCount() {
    return Engine::current().vSyncCount();
}
void FrameRate::setVSyncCount(int n) {
    Engine::current().setVSyncCount(n);
}
bool FrameRate::vSyncChoosable() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

int Input::touchCount() {
    return static_cast<int>(Engine::current().input().touches.size());
}
Touch Input::touch(int i) {
    auto& t = Engine::current().input().touches;
    // An index outside the list gives a default Touch instead of reading past the end.
    return (i >= 0 && i < static_cast<int>(t.size())) ? t[i] : Touch{};
}
bool Input::touchSupported() {
    return Engine::current().input().touchSupported;
}
PointerKind Input::lastPointer() {
    return Engine::current().input().lastPointer;
}
Vec2 Input::mousePosition() {
    return Engine::current().input().mousePosition;
}
Vec2 Input::mouseDelta() {
    return Engine::current().input().mouseDelta;
}
bool Input::mouseButtonDown(int b) {
    // The state holds three buttons; other numbers answer false.
    return b >= 0 && b < 3 && Engine::current().input().mouseDown[b];
}
bool Input::mouseButton(int b) {
    return b >= 0 && b < 3 && Engine::current().input().mouseHeld[b];
}
bool Input::mouseButtonUp(int b) {
    return b >= 0 && b < 3 && Engine::current().input().mouseUp[b];
}
bool Input::keyDown(std::string_view name) {
    return Engine::current().input().keysDown.count(std::string(name)) != 0;
}
bool Input::key(std::string_view name) {
    const auto& in = Engine::current().input();
    const std::string n(name);
    // A key that went down this frame counts as held even if it is no longer in keysHeld, so a
    // press and release within one frame is not missed.
    return in.keysHeld.count(n) != 0 || in.keysDown.count(n) != 0;
}
bool Input::keyUp(std::string_view name) {
    return Engine::current().input().keysUp.count(std::string(name)) != 0;
}
float Input::mouseWheel() {
    return Engine::current().input().wheel;
}
const std::string& Input::inputString() {
    return Engine::current().input().text;
}
bool Input::gamepadConnected() {
    return Engine::current().input().gamepadConnected;
}
Vec2 Input::gamepadStick() {
    return Engine::current().input().gamepadStick;
}
bool Input::gamepadButtonDown(std::string_view name) {
    return Engine::current().input().gamepadDown.count(std::string(name)) != 0;
}
bool Input::gamepadButton(std::string_view name) {
    const auto& in = Engine::current().input();
    const std::string n(name);
    // As in key(), a press counts as held in its own frame.
    return in.gamepadHeld.count(n) != 0 || in.gamepadDown.count(n) != 0;
}

int Screen::width() {
    return Engine::current().screenWidth();
}
int Screen::height() {
    return Engine::current().screenHeight();
}
int Screen::refreshRate() {
    return Engine::current().refreshRate();
}
void Screen::keepShowingLastFrame() {
    Engine::current().keepShowingLastFrame();
}

namespace scene {
void forEachComponent(bool includeInactive, const std::function<bool(Component&)>& fn) {
    if (auto* e = Engine::currentOrNull()) e->forEachComponent(includeInactive, fn);
}
std::vector<GameObject*> rootObjects() {
    std::vector<GameObject*> out;
    // Inactive roots are included; those marked for destruction are not.
    for (auto& o : Engine::current().objects())
        if (!o->transform().parent() && !o->destroyPending()) out.push_back(o.get());
    return out;
}
void registerScene(const std::string& name, SceneBuilder builder) {
    Engine::current().registerScene(name, std::move(builder));
}
void loadScene(const std::string& name) {
    Engine::current().requestScene(name);
}
std::string activeSceneName() {
    return Engine::current().activeSceneName();
}
void unloadUnusedAssets() {
    // Meshes, textures and clips are shared pointers: whatever no object uses is already freed.
}
} // namespace scene

namespace layers {
namespace {
std::vector<std::string>& table() {
    // The layer number is the position in this table, which is shared by all engines and only
    // grows, so a number once given keeps its meaning.
    static std::vector<std::string> t = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    return t;
}
} // namespace
int byName(std::string_view name) {
    auto& t = table();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == name) return static_cast<int>(i);
    // Asking for an unknown name adds it: the first new one becomes layer 6. With 32 layers in the
    // table, nothing is added and the answer is -1.
    if (t.size() >= 32) return -1;
    t.emplace_back(name);
    return static_cast<int>(t.size() - 1);
}
std::string name(int layer) {
    auto& t = table();
    return (layer >= 0 && layer < static_cast<int>(t.size())) ? t[layer] : std::string();
}
} // namespace layers

} // namespace tv
