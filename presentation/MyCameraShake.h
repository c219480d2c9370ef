// Jitters the main camera for 0.3 seconds, then puts it back and tells every listener.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

/// A listener of the end of a camera shake.
using MyCameraShakeHandler = std::function<void()>;

class MyCameraShake : public tv::Component {
public:
    /// Listeners of the end of a camera shake, shared by every camera shake.
    class ShakeEndedEvent {
    public:
        /// Adds a listener; returns its id for unsubscribe (positive, never reused).
        int subscribe(MyCameraShakeHandler handler);
        /// Removes a listener; an unknown id does nothing.
        void unsubscribe(int id);
        bool empty() const { return handlers_.empty(); }
        /// Calls every listener in the order added (listeners may unsubscribe meanwhile).
        void raise();

    private:
        std::vector<std::pair<int, MyCameraShakeHandler>> handlers_;
        int nextId_ = 1;
    };

    /// Raised when a camera shake ends.
    static ShakeEndedEvent MyShakeEnded;

    /// The camera's world position when the shake began.
    tv::Vec3 originalCameraPosition{0, 0, 0};
    /// Set to 0.1 when a shake begins; the jitter step runs only while it is above 0.
    float shakeAmt = 0;
    /// A shake runs.
    bool myIsShaking = false;
    /// The jitter's full width (world units).
    float shakeAmount = 0.1f;
    /// The jitter value of the last step.
    float shakeOffset = 0;

    MyCameraShake();

    /// The player's reduced-motion setting (set by the settings): no shakes while it is on.
    inline static bool myReducedMotion = false;

    /// Starts a 0.3-second shake of the main camera; ignored while one runs or with reduced motion.
    void MyShakeCamera();
    /// One jitter step (invoked repeatedly by name while a shake runs).
    void CameraShake();
    /// Ends the shake: puts the camera back and raises MyShakeEnded (invoked by name).
    void StopShaking();

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyCameraShake>(*this); }
};
