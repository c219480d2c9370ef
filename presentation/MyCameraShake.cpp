// Jitters the main camera for 0.3 seconds, then puts it back and tells every listener.
#include "presentation/MyCameraShake.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "platform/time.h"

MyCameraShake::ShakeEndedEvent MyCameraShake::MyShakeEnded;

int MyCameraShake::ShakeEndedEvent::subscribe(MyCameraShakeHandler handler) {
    int id = nextId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void MyCameraShake::ShakeEndedEvent::unsubscribe(int id) {
    handlers_.erase(
        std::remove_if(handlers_.begin(), handlers_.end(), [id](auto& h) { return h.first == id; }),
        handlers_.end());
}

void MyCameraShake::ShakeEndedEvent::raise() {
    // Listeners may change the list while it is being walked, so the loop runs over a copy; one
    // added meanwhile waits for the next raise.
    auto copy = handlers_;
    for (auto& [id, handler] : copy) {
        // Skips a listener that an earlier one removed during this same raise.
        bool stillThere =
            std::any_of(handlers_.begin(), handlers_.end(), [id = id](auto& h) { return h.first == id; });
        if (stillThere && handler) handler();
    }
}

MyCameraShake::MyCameraShake() {
    // The timers find these operations by name, so the strings must match those given to invoke,
    // invokeRepeating and cancelInvoke.
    bindOperation("MyShakeCamera", &MyCameraShake::MyShakeCamera);
    bindOperation("CameraShake", &MyCameraShake::CameraShake);
    bindOperation("StopShaking", &MyCameraShake::StopShaking);
}

void MyCameraShake::MyShakeCamera() {
    // A second start during a shake would save a jittered position as the one to return to.
    if (myIsShaking || myReducedMotion) return;
    myIsShaking = true;
    if (auto* cam = tv::Camera::main()) originalCameraPosition = cam->transform().position();
    shakeAmt = 0.1f;
    invokeRepeating("CameraShake", 0, 0.01f);
    invoke("StopShaking", 0.3f);
}

void MyCameraShake::CameraShake() {
    if (shakeAmt <= 0) return;
    // The game time ping-ponged over 0.075: up from 0 to 0.075 and back every 0.15 seconds.
    float p = tv::math::pingPong(static_cast<float>(std::fmod(tv::Time::time(), 0.15)), 0.075f);
    // Scales p to 0..shakeAmount, which the next line centres on zero. At time 0.1, p is 0.05, the
    // offset about 0.067 and o about 0.017.
    shakeOffset = tv::math::lerp(0.0f, shakeAmount, p / 0.075f);
    float o = shakeOffset - shakeAmount * 0.5f;
    if (auto* cam = tv::Camera::main()) {
        // Steps start from the camera's current place, so their offsets add up until StopShaking
        // restores the saved position.
        tv::Vec3 at = cam->transform().position();
        cam->transform().setPosition({at.x + o, at.y, at.z - o});
    }
}

void MyCameraShake::StopShaking() {
    // Stops the jitter before the camera is put back, so no later step moves it again.
    cancelInvoke("CameraShake");
    if (auto* cam = tv::Camera::main()) cam->transform().setPosition(originalCameraPosition);
    if (!MyShakeEnded.empty()) MyShakeEnded.raise();
    // Cleared after the listeners ran, so a shake requested from within one is ignored.
    myIsShaking = false;
}
