// Scene objects, transforms and components: what the game is made of, and the weak references that
// read empty once their target is destroyed.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/tasks.h"

namespace tv {

class GameObject;
class Component;
class Transform;

/// Shared flag that outlives its object; references test it before they hand out the pointer.
struct LifeToken {
    bool alive = true;
};

/// Base of everything a reference can point at: scene objects and components.
class Object {
public:
    Object() : life_(std::make_shared<LifeToken>()) {}
    Object(const Object& o) : life_(std::make_shared<LifeToken>()), name_(o.name_) {}
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->alive = false; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    /// The token references watch; valid for the object's life.
    std::weak_ptr<LifeToken> lifeToken() const { return life_; }

protected:
    friend class Engine;
    std::shared_ptr<LifeToken> life_;
    std::string name_;
};

/// A weak, checked reference to a scene object or component. It reads as empty (nullptr) once its
/// target has been destroyed (at the end of the frame in which it was destroyed).
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) {
            life_ = static_cast<const Object*>(p)->lifeToken();
            token_ = life_.lock().get();
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    /// The target, or nullptr when never set or destroyed.
    T* get() const {
        // The token stays while the weak reference says it has not expired, so it can be read without
        // taking a share of it (references are read on the game's one thread).
        return (!life_.expired() && token_->alive) ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    /// The target as another type (dynamic cast), empty if it is not one.
    template <class U> Ref<U> as() const { return Ref<U>(dynamic_cast<U*>(get())); }
    void reset() { *this = Ref(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<LifeToken> life_;
    const LifeToken* token_ = nullptr;
};

/// Maps originals to copies while an object tree is instantiated, so that components can point their
/// references at the copies.
class CloneMap {
public:
    void add(const Object* original, Object* copy) { map_[original] = copy; }
    /// The copy of `r`'s target when it lies inside the copied tree, otherwise `r` itself.
    template <class T> Ref<T> remap(const Ref<T>& r) const {
        auto it = map_.find(r.get());
        return it == map_.end() ? r : Ref<T>(dynamic_cast<T*>(it->second));
    }
    template <class T> void apply(Ref<T>& r) const { r = remap(r); }

private:
    std::unordered_map<const Object*, Object*> map_;
};

enum class Space { Self, World };

/// Position, rotation and scale of a scene object relative to its parent, and the hierarchy.
/// Every scene object has exactly one transform, owned by the object.
class Transform {
public:
    GameObject& gameObject() const { return *owner_; }

    /// Parent transform, nullptr at the root.
    Transform* parent() const { return parent_; }
    /// Moves this object under `parent` (nullptr: to the root). With `keepWorld` the world placement is
    /// kept and the local values change; otherwise the local values are kept.
    void setParent(Transform* parent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const { return children_.at(i); }
    const std::vector<Transform*>& children() const { return children_; }
    /// Direct child by name, or a path "a/b/c" through children; nullptr if none.
    Transform* find(std::string_view path) const;
    int siblingIndex() const;
    void setSiblingIndex(int i);
    void setAsLastSibling();
    /// True if this is `other` or lies below it.
    bool isChildOf(const Transform* other) const;

    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; }
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); }
    /// Local Euler angles in degrees, each in 0..360 (z, then x, then y).
    Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) { localRotation_ = math::euler(e); }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) { localScale_ = s; }

    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }
    /// World scale, approximated as the product of the local scales.
    Vec3 lossyScale() const;

    /// Turns by Euler angles (degrees) in the object's own space or in world space.
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void translate(const Vec3& d, Space space = Space::Self);
    /// Points the forward (+z) axis at a world point.
    void lookAt(const Vec3& worldTarget, const Vec3& worldUp = {0, 1, 0});

    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }

    /// Local-to-parent matrix (includes the layout offset of a UI rectangle).
    Mat4 localMatrix() const;
    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;

    /// Offset added before the local position, maintained by a UI rectangle's layout (anchors, pivot).
    const Vec3& layoutOffset() const { return layoutOffset_; }
    void setLayoutOffset(const Vec3& o) { layoutOffset_ = o; }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    Vec3 layoutOffset_{0, 0, 0};
};

/// An operation a component exposes by name: bound to on-screen controls, timed invocation and the
/// driver's `action` command. The float is the control's value (sliders) and 0 for buttons.
using Operation = std::function<void(Component&, float)>;

/// Base of every component. Lifecycle: awake -> enabled -> start (before its first frame) ->
/// per-frame -> late per-frame -> pause / quit notifications -> disabled -> destroyed.
class Component : public Object {
public:
    Component() = default;
    /// Copies the settings of a component (for instantiate); the copy belongs to no object yet.
    Component(const Component& o) : Object(o), enabled_(o.enabled_), operations_(o.operations_) {}
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    /// Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Lower runs earlier within each per-frame phase; equal orders keep load order.
    virtual int executionOrder() const { return 0; }

    /// A small number for this component's class (the same for every component of one class), handed
    /// out on first use; type lookups key their answers on it.
    int typeIndex() const {
        if (typeIndex_ < 0) typeIndex_ = componentTypeIndex(typeid(*this));
        return typeIndex_;
    }

    /// Copies this component for instantiate; components that can be copied return
    /// `std::make_unique<Self>(*this)`. The default cannot be copied and returns nullptr.
    virtual std::unique_ptr<Component> clone() const { return nullptr; }
    /// Points references at the copies after a tree was instantiated.
    virtual void remapReferences(const CloneMap&) {}

    // Engine routines: stepwise work hosted by this component. They stop for good when the host
    // object is deactivated or destroyed. The first step runs at once.
    RoutineHandle startRoutine(Task task);
    void stopRoutine(RoutineHandle h);
    void stopAllRoutines();

    // Operations by name.
    /// Registers an operation; `fn` receives this component (as the caller's type) and the value.
    template <class Self> void bindOperation(const std::string& name, void (Self::*fn)()) {
        operations_[name] = [fn](Component& c, float) { (static_cast<Self&>(c).*fn)(); };
    }
    template <class Self> void bindOperation(const std::string& name, void (Self::*fn)(float)) {
        operations_[name] = [fn](Component& c, float v) { (static_cast<Self&>(c).*fn)(v); };
    }
    void bindOperation(const std::string& name, Operation op) { operations_[name] = std::move(op); }
    bool hasOperation(const std::string& name) const { return operations_.count(name) != 0; }
    /// Calls a bound operation; false if there is none by that name.
    bool callOperation(const std::string& name, float value = 0);
    const std::map<std::string, Operation>& operations() const { return operations_; }

    /// Calls operation `name` once after `delaySeconds` (scaled time), as a routine of this component.
    void invoke(const std::string& name, float delaySeconds);
    /// Calls operation `name` after `delaySeconds` and then every `rateSeconds`.
    void invokeRepeating(const std::string& name, float delaySeconds, float rateSeconds);
    /// Cancels pending invocations of `name`, or all of this component's when `name` is empty.
    void cancelInvoke(const std::string& name = {});
    bool isInvoking(const std::string& name) const;

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The defaults mark the component as having no such step, so the engine stops calling it; an
    // override never calls them.
    virtual void update() { noStep(noUpdate_); }
    virtual void lateUpdate() { noStep(noLateUpdate_); }
    /// `paused` true when the app goes to the background, false when it comes back.
    virtual void onApplicationPause(bool paused) { (void)paused; }
    virtual void onApplicationQuit() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    bool destroyPending_ = false;
    bool noUpdate_ = false;
    bool noLateUpdate_ = false;
    /// Changes when a component starts or turns out to have no step: the engine's lists of what to
    /// call each frame are made again.
    static inline std::uint64_t stepChanges_ = 0;
    static void noStep(bool& flag) {
        flag = true;
        ++stepChanges_;
    }
    mutable int typeIndex_ = -1;
    std::uint64_t loadOrder_ = 0;
    std::map<std::string, Operation> operations_;

    static int componentTypeIndex(const std::type_info& type);
};

/// `c` as a T (what dynamic_cast<T*> gives), or nullptr. The answer for each class of component is
/// worked out once and kept, so a lookup costs an array read instead of a walk of the class hierarchy
/// with type-name comparisons.
template <class T> T* componentAs(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        // Per class index: the offset of the T inside it, kNone when it is no T, kUnknown until asked.
        // The offset is fixed for a complete class, so one dynamic_cast per class answers for all.
        constexpr std::ptrdiff_t kUnknown = std::numeric_limits<std::ptrdiff_t>::min();
        constexpr std::ptrdiff_t kNone = std::numeric_limits<std::ptrdiff_t>::max();
        static std::vector<std::ptrdiff_t> offsets;
        const auto i = static_cast<std::size_t>(c->typeIndex());
        if (i >= offsets.size()) offsets.resize(i + 1, kUnknown);
        std::ptrdiff_t& off = offsets[i];
        if (off == kUnknown) {
            T* t = dynamic_cast<T*>(c);
            off = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNone;
        }
        return off == kNone ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + off);
    }
}
template <class T> const T* componentAs(const Component* c) {
    return componentAs<T>(const_cast<Component*>(c));
}

/// A scene object: a name, a tag, a layer, an active flag, a transform and components.
/// Objects belong to the scene that was active when they were made, unless kept across loads.
class GameObject : public Object {
public:
    /// Makes a new, active object at the root of the active scene.
    static GameObject& create(std::string name = "GameObject");
    /// First active object with this name, or nullptr.
    static GameObject* find(std::string_view name);
    /// First active object with this tag, or nullptr.
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findAllWithTag(std::string_view tag);
    /// Marks an object (and its subtree) for destruction at the end of the frame.
    static void destroy(GameObject* obj);
    static void destroy(Component* c);
    /// Copies the object and its subtree (components that can be copied, with references inside the
    /// tree pointing at the copies) under `parent` (root when nullptr), keeping local values. The copies
    /// are awake (and enabled when active) when this returns.
    static GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
    /// Keeps a root object alive when another scene is loaded.
    static void dontDestroyOnLoad(GameObject& obj);

    ~GameObject() override;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }
    /// Sets the layer of this object and, when `recursive`, of all descendants (inactive ones too).
    void setLayerRecursive(int l);

    bool activeSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active (kept up to date as flags and parents change).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool a);
    bool destroyPending() const { return destroyPending_; }

    /// Adds a component; it is woken (and enabled) at once if the object is active, except while a
    /// scene is being built, when the whole scene wakes together after it is built.
    template <class T, class... Args> T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    /// First component of type T on this object (enabled or not), or nullptr.
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && !c->destroyPending_) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && !c->destroyPending_) out.push_back(t);
        return out;
    }
    /// First component of type T on this object or below it (depth first).
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visitSubtree(includeInactive, [&](const GameObject& g) {
            if (!found) found = g.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visitSubtree(includeInactive, [&](const GameObject& g) {
            for (auto* t : g.getComponents<T>())
                out.push_back(t);
            return true;
        });
        return out;
    }
    /// First component of type T on this object or an ancestor.
    template <class T> T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Index of the scene this object belongs to; -1 for objects kept across loads.
    int sceneId() const { return sceneId_; }

private:
    friend class Engine;
    friend class Transform;
    GameObject();
    void attach(std::unique_ptr<Component> c);
    void visitSubtree(bool includeInactive, const std::function<bool(const GameObject&)>& fn) const;
    /// Works out activeInHierarchy again for this object and, where it changed, below it.
    void refreshActiveInHierarchy();

    Transform transform_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    int sceneId_ = 0;
    std::uint64_t loadOrder_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

inline bool Component::isActiveAndEnabled() const {
    return owner_ && enabled_ && owner_->activeInHierarchy();
}

/// An axis-aligned box: centre and extents (half the size on each axis).
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};
    Vec3 size() const { return extents * 2.0f; }
};

/// A box around its object, in the object's own space, that gives the object a size to measure (on
/// screen, for instance). No physics.
class BoxCollider : public Component {
public:
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};
    /// The world-space axis-aligned box that holds the transformed box.
    Bounds bounds() const;
    std::unique_ptr<Component> clone() const override { return std::make_unique<BoxCollider>(*this); }
};

/// Layers by name: "Default" is 0 and "UI" is 5; other names get the next free number.
namespace layers {
int byName(std::string_view name);
std::string name(int layer);
} // namespace layers

/// Finding components across the loaded scenes (in load order).
namespace scene {
/// Calls `fn` for every component of every object (active only unless `includeInactive`), in load
/// order, until it returns false.
void forEachComponent(bool includeInactive, const std::function<bool(Component&)>& fn);
/// First active, enabled component of type T, or nullptr.
template <class T> T* findObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    forEachComponent(includeInactive, [&](Component& c) {
        if (auto* t = componentAs<T>(&c); t && (includeInactive || c.enabled())) found = t;
        return found == nullptr;
    });
    return found;
}
template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    forEachComponent(includeInactive, [&](Component& c) {
        if (auto* t = componentAs<T>(&c); t && (includeInactive || c.enabled())) out.push_back(t);
        return true;
    });
    return out;
}
/// Every root object of the loaded scenes, in load order.
std::vector<GameObject*> rootObjects();

/// A function that builds a scene's content by creating objects and components.
using SceneBuilder = std::function<void()>;
/// Makes a scene loadable by name.
void registerScene(const std::string& name, SceneBuilder builder);
/// Starts loading the named scene; it replaces the current one (objects kept across loads stay) at the
/// start of the next frame. Unknown names are logged and ignored.
void loadScene(const std::string& name);
/// Name of the scene loaded last.
std::string activeSceneName();
/// Asks the engine to free resources no longer used (meshes, textures without users).
void unloadUnusedAssets();
} // namespace scene

} // namespace tv
