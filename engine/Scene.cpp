// Scene objects, transforms and the component base.
#include <algorithm>
#include <cmath>
#include <typeindex>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "platform/log.h"

namespace tv {

// --- Transform -----------------------------------------------------------------------------------

Mat4 Transform::localMatrix() const {
    // The product is translation, rotation, scale, so a point is scaled first and moved last: with
    // scale 2, no rotation and an offset of 1, x = 3 becomes 7. The layout offset adds to the
    // local position without changing it.
    Mat4 m = glm::translate(Mat4(1.0f), layoutOffset_ + localPosition_);
    m = m * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 m = localMatrix();
    // Each ancestor is multiplied on the left, so the object's own matrix acts on a point first
    // and the root's last.
    for (const Transform* p = parent_; p; p = p->parent_)
        m = p->localMatrix() * m;
    return m;
}

Mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vec3 Transform::transformPoint(const Vec3& p) const {
    return Vec3(localToWorldMatrix() * Vec4(p, 1));
}
Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    return Vec3(worldToLocalMatrix() * Vec4(p, 1));
}
Vec3 Transform::transformDirection(const Vec3& d) const {
    // Only the rotation is applied, so a direction keeps its length whatever the scale and
    // position of the object.
    return rotation() * d;
}

Vec3 Transform::position() const {
    // The object's own rotation and scale don't move its origin, so only the parent's full matrix
    // is needed.
    return parent_ ? parent_->transformPoint(layoutOffset_ + localPosition_) : layoutOffset_ + localPosition_;
}

void Transform::setPosition(const Vec3& p) {
    Vec3 local = parent_ ? parent_->inverseTransformPoint(p) : p;
    // The layout offset is taken out because position() adds it back: a target of 5 in the
    // parent's space with an offset of 2 stores 3.
    localPosition_ = local - layoutOffset_;
}

Quat Transform::rotation() const {
    Quat q = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_)
        q = p->localRotation_ * q;
    // Normalizing removes the rounding error that builds up over a chain of products.
    return glm::normalize(q);
}

void Transform::setRotation(const Quat& q) {
    // World rotation is the parent's times the local one, so the parent's inverse goes on the left
    // to solve for the local part.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    // Scales multiply axis by axis and rotations are left out, so under a turned parent with
    // uneven scale this is an approximation of the true world scale.
    for (const Transform* p = parent_; p; p = p->parent_)
        s *= p->localScale_;
    return s;
}

void Transform::rotate(const Vec3& e, Space space) {
    Quat r = math::euler(e);
    // Multiplying on the right turns about the object's own axes; the other branch multiplies the
    // world rotation on the left, which turns about the world's axes.
    if (space == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    if (space == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * math::angleAxis(degrees, axis));
    else
        setRotation(math::angleAxis(degrees, axis) * rotation());
}

Bounds BoxCollider::bounds() const {
    Mat4 m = transform().localToWorldMatrix();
    Bounds b;
    b.center = Vec3(m * Vec4(center, 1));
    // A box of size 4, 2, 2 has half sizes 2, 1, 1. Turned 90 degrees about z, its extents come
    // out as 1, 2, 1, since the long edge now lies along world y.
    Vec3 half = size * 0.5f;
    // Each world axis gathers the absolute reach of the three transformed half-edges.
    for (int i = 0; i < 3; ++i)
        b.extents[i] = std::abs(m[0][i]) * std::abs(half.x) + std::abs(m[1][i]) * std::abs(half.y) +
                       std::abs(m[2][i]) * std::abs(half.z);
    return b;
}

void Transform::translate(const Vec3& d, Space space) {
    // The step is turned by the world rotation but not scaled, so a step of 1 is one world unit
    // even on an object with scale 3.
    if (space == Space::Self)
        setPosition(position() + rotation() * d);
    else
        setPosition(position() + d);
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    setRotation(math::lookRotation(target - position(), up));
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    // The walk starts at the new parent itself, so making an object its own parent is refused too.
    // A cycle would keep the loops over parent_ from ending.
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::error("setParent: '" + owner_->name() + "' can't become a child of its own descendant.");
            return;
        }
    // The active state and the world pose are read while the old parent is still linked; after the
    // switch the same calls would answer for the new parent.
    bool wasActive = owner_->activeInHierarchy();
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    parent_ = parent;
    if (parent_) {
        // The object joins as the last sibling; setSiblingIndex can move it afterwards.
        parent_->children_.push_back(this);
        if (owner_->sceneId_ == -1 || parent_->owner_->sceneId_ == -1) {
            // joins its parent's scene membership
        }
        owner_->sceneId_ = parent_->owner_->sceneId_;
    }
    owner_->refreshActiveInHierarchy();
    Engine::hierarchyChanged();
    // Without keepWorld the local values stay as they are, so the object takes up the same pose
    // relative to its new parent.
    if (keepWorld) {
        setRotation(wr);
        setPosition(wp);
        // Dividing by the parent's scale keeps the world scale: 6 under a parent of 2 stores 3. On
        // an axis where the parent's scale is 0 no value could do that, so the old world scale is
        // stored and the division by zero avoided.
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        localScale_ = Vec3{ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    // Told last, with the state from before the move, so the engine sees the links, active flags
    // and pose already settled.
    if (auto* e = Engine::currentOrNull()) e->activeChanged(*owner_, wasActive);
}

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    // Each pass takes one name: "a/b" looks for "a" among the children, then "b" among the
    // children of that. An empty path returns this transform. Inactive objects are found as well,
    // unlike in GameObject::find.
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_->name() == part && !c->owner_->destroyPending()) {
                // The first match in sibling order wins and the search doesn't go back: if two
                // children are named "a" and only the second has "b", "a/b" gives null.
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& v = parent_->children_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::setSiblingIndex(int i) {
    if (!parent_) return;
    auto& v = parent_->children_;
    // Removing first makes the index count the other siblings: in A, B, C, D, moving A to 2 leaves
    // B, C, D and gives B, C, A, D. The clamp then allows the shortened size, which is the end.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    i = std::clamp(i, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + i, this);
}

void Transform::setAsLastSibling() {
    // The index is far beyond a real child count, and setSiblingIndex clamps it to the end.
    setSiblingIndex(1 << 30);
}

bool Transform::isChildOf(const Transform* other) const {
    // The walk starts at this transform, so it counts as a child of itself; a null argument gives
    // false.
    for (const Transform* p = this; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

// --- GameObject ----------------------------------------------------------------------------------

GameObject::GameObject() {
    transform_.owner_ = this;
}

GameObject::~GameObject() {
    // Detach children that outlive us (only while the engine tears down everything).
    for (Transform* c : transform_.children_)
        c->parent_ = nullptr;
    if (transform_.parent_) {
        auto& v = transform_.parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), &transform_), v.end());
    }
    // The flags are cleared while the components still exist, as components_ is only destroyed
    // after this body. Code that shares a flag can then tell that its component is gone.
    for (auto& c : components_)
        c->life_->alive = false;
}

GameObject& GameObject::create(std::string name) {
    return Engine::current().createObject(std::move(name));
}

GameObject* GameObject::find(std::string_view name) {
    // Objects that are inactive, or waiting to be destroyed, are passed over; of several with the
    // name, the first in the engine's list is returned.
    for (auto& o : Engine::current().objects())
        if (o->name() == name && !o->destroyPending_ && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    for (auto& o : Engine::current().objects())
        if (o->tag_ == tag && !o->destroyPending_ && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> GameObject::findAllWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (auto& o : Engine::current().objects())
        if (o->tag_ == tag && !o->destroyPending_ && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

void GameObject::destroy(GameObject* obj) {
    Engine::current().destroyObject(obj);
}
void GameObject::destroy(Component* c) {
    Engine::current().destroyComponent(c);
}
GameObject& GameObject::instantiate(const GameObject& original, Transform* parent) {
    return Engine::current().instantiate(original, parent);
}
void GameObject::dontDestroyOnLoad(GameObject& obj) {
    Engine::current().dontDestroyOnLoad(obj);
}

void GameObject::refreshActiveInHierarchy() {
    const Transform* p = transform_.parent_;
    const bool now = activeSelf_ && (!p || p->owner_->activeInHierarchy_);
    // The subtree below agrees with this object's old value, so nothing below changes when it doesn't.
    if (now == activeInHierarchy_) return;
    // The new value is stored before going down, because each child works out its own from its
    // parent's stored flag.
    activeInHierarchy_ = now;
    for (Transform* c : transform_.children_)
        c->owner_->refreshActiveInHierarchy();
}

void GameObject::setActive(bool a) {
    if (activeSelf_ == a) return;
    // The old state must be read before the refresh overwrites it. Under an inactive parent it
    // stays false both before and after, though activeSelf_ changes and takes effect once the
    // parent is active.
    bool was = activeInHierarchy();
    activeSelf_ = a;
    refreshActiveInHierarchy();
    Engine::structureChanged();
    if (auto* e = Engine::currentOrNull()) e->activeChanged(*this, was);
}

void GameObject::setLayerRecursive(int l) {
    layer_ = l;
    for (Transform* c : transform_.children_)
        c->owner_->setLayerRecursive(l);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set before the engine hears of the component, so transform() already works by
    // then.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    Engine::current().componentAdded(*raw);
}

void GameObject::visitSubtree(bool includeInactive, const std::function<bool(const GameObject&)>& fn) const {
    // The start is checked against its whole parent chain; below it each object's own flag is
    // enough, since the walk only gets there through active ones.
    if (!includeInactive && !activeInHierarchy()) return;
    std::function<bool(const GameObject&)> walk = [&](const GameObject& g) {
        // True here skips this branch but lets its siblings be visited, while a false from fn ends
        // the whole walk.
        if (!includeInactive && !g.activeSelf_) return true;
        if (!fn(g)) return false;
        for (Transform* c : g.transform_.children_)
            if (!walk(*c->owner_)) return false;
        return true;
    };
    walk(*this);
}

// --- Component -----------------------------------------------------------------------------------

Transform& Component::transform() const {
    return owner_->transform();
}

int Component::componentTypeIndex(const std::type_info& type) {
    static std::unordered_map<std::type_index, int> indices;
    // A new type gets the map's size before the insert, so indices run 0, 1, 2 in order of first
    // use, and a known type keeps its index. They depend on that order, so they aren't fit for
    // saving.
    return indices.try_emplace(std::type_index(type), static_cast<int>(indices.size())).first->second;
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    Engine::structureChanged();
    // A component that isn't attached yet only stores the flag, as it has no object for the engine
    // to act on.
    if (owner_)
        if (auto* eng = Engine::currentOrNull()) eng->componentEnabledChanged(*this);
}

RoutineHandle Component::startRoutine(Task task) {
    return Engine::current().routines().start(std::move(task), this);
}

void Component::stopRoutine(RoutineHandle h) {
    // Only routines hosted here: a handle from elsewhere is left alone.
    if (h.assigned()) Engine::current().routines().kill(h.id());
}

void Component::stopAllRoutines() {
    Engine::current().routines().killOwnedBy(this);
}

bool Component::callOperation(const std::string& name, float value) {
    auto it = operations_.find(name);
    if (it == operations_.end()) return false;
    auto op = it->second; // the operation may rebind
    op(*this, value);
    return true;
}

namespace {
// The name is taken by value because the coroutine runs on after the caller's string may be gone.
// With delay 2 and rate 0.5 the operation is due at about 2, 2.5 and 3 seconds, and is looked up
// each time, so a rebound one takes effect.
Task invokeBody(Component* self, std::string name, float delay, float rate, bool repeat) {
    co_await seconds(delay);
    self->callOperation(name);
    while (repeat) {
        co_await seconds(rate > 0 ? rate : 0);
        // With a rate of 0 or less the loop waits for the next frame, so it can't spin within one.
        if (rate <= 0) co_await nextFrame();
        self->callOperation(name);
    }
}
} // namespace

void Component::invoke(const std::string& name, float delaySeconds) {
    // The name is checked when the call is made, so an operation has to be bound before it is
    // scheduled.
    if (!hasOperation(name)) {
        Log::warning("invoke: '" + name + "' is not an operation of a component on '" + owner_->name() + "'");
        return;
    }
    // The component and the name go along with the routine because cancelInvoke and isInvoking
    // look it up by that pair.
    Engine::current().routines().start(invokeBody(this, name, delaySeconds, 0, false), this, name);
}

void Component::invokeRepeating(const std::string& name, float delaySeconds, float rateSeconds) {
    if (!hasOperation(name)) {
        Log::warning("invoke: '" + name + "' is not an operation of a component on '" + owner_->name() + "'");
        return;
    }
    Engine::current().routines().start(invokeBody(this, name, delaySeconds, rateSeconds, true), this, name);
}

void Component::cancelInvoke(const std::string& name) {
    Engine::current().routines().killInvokes(this, name);
}

bool Component::isInvoking(const std::string& name) const {
    return Engine::current().routines().invoking(this, name);
}

} // namespace tv
