// The two singleton bases of the game's components. `Singleton<T>` only looks up the one T that the
// scene contains; `MySingleton<T>` creates its T on demand on an object kept across scene loads, and
// creates none once that object has been destroyed (the app is quitting).
#pragma once

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/log.h"
#include "platform/scene.h"

namespace singleton_detail {
/// The readable class name of T, as log lines show it ("MyCube").
template <class T> std::string typeName() {
    const char* mangled = typeid(T).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return (status == 0 && demangled) ? std::string(demangled.get()) : std::string(mangled);
}
} // namespace singleton_detail

/// Base of per-scene singletons (the game manager, the stage): `Instance()` finds the scene's T.
template <class T> class Singleton : public tv::Component {
public:
    /// The first active T of the loaded scenes, cached while it lives; nullptr (after logging an error)
    /// when the scene has none. Nothing is created.
    static T* Instance() {
        if (!instance) instance = tv::scene::findObjectOfType<T>();
        if (!instance)
            tv::Log::error("An instance of " + singleton_detail::typeName<T>() +
                           " is needed in the scene, but there is none.");
        return instance.get();
    }

    /// The same, cached alike, for a T the scene may leave out: nullptr without an error when it has none.
    static T* InstanceOrNull() {
        if (!instance) instance = tv::scene::findObjectOfType<T>();
        return instance.get();
    }

protected:
    /// The cached component; reads empty once it has been destroyed.
    inline static tv::Ref<T> instance;
};

/// Base of self-creating singletons: `Instance()` finds or makes the T and keeps it across scene loads.
/// Once the T has been destroyed (on quit), every access returns nullptr with a warning.
template <class T> class MySingleton : public tv::Component {
public:
    static T* Instance() {
        if (applicationIsQuitting) {
            tv::Log::warning("[Singleton] Instance '" + singleton_detail::typeName<T>() +
                             "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard<std::recursive_mutex> guard(_lock);
        if (!_instance) {
            _instance = tv::scene::findObjectOfType<T>();
            if (tv::scene::findObjectsOfType<T>(true).size() > 1) {
                tv::Log::error("[Singleton] Something went really wrong  - there should never be more than 1 "
                               "singleton! Reopening the scene might fix it.");
                return _instance.get();
            }
            if (!_instance) {
                tv::GameObject& holder =
                    tv::GameObject::create("(singleton) " + singleton_detail::typeName<T>());
                T& component = holder.addComponent<T>();
                _instance = &component;
                tv::GameObject::dontDestroyOnLoad(holder);
                tv::Log::info("[Singleton] An instance of " + singleton_detail::typeName<T>() +
                              " is needed in the scene, so '" + holder.name() +
                              "' was created and is kept when other scenes load.");
            } else {
                tv::Log::info("[Singleton] Using instance already created: " +
                              _instance->gameObject().name());
            }
        }
        return _instance.get();
    }

protected:
    /// The singleton's component goes away only when the app quits: never create another afterwards.
    void onDestroy() override { applicationIsQuitting = true; }

private:
    inline static tv::Ref<T> _instance;
    inline static std::recursive_mutex _lock;
    inline static bool applicationIsQuitting = false;
};
