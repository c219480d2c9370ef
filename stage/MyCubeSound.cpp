// The spinner's sounds: a start sound on each release, a running sound while it turns, both louder
// with the RPM up to a quarter of the rig's maximum.
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/time.h"
#include "stage/MyCube.h"

void MyCube::MySetVolumeForRPM() {
    const float r = MyRPM();
    const float volume = tv::math::clamp01(r / myMaxSpeed * 4);
    MySound* sound = myGameManager ? myGameManager->mySound.get() : nullptr;
    if (!sound) return;
    if (sound->myAudioSpinnerStart) sound->myAudioSpinnerStart->setVolume(volume);
    if (sound->myAudioSpinnerGoing) sound->myAudioSpinnerGoing->setVolume(volume);
}

void MyCube::MyStopSound() {
    if (myTask_StartSpinnerSound.assigned()) myTask_StartSpinnerSound.kill();
    if (MySound* sound = myGameManager ? myGameManager->mySound.get() : nullptr) {
        if (sound->myAudioSpinnerStart) sound->myAudioSpinnerStart->stop();
        if (sound->myAudioSpinnerGoing) sound->myAudioSpinnerGoing->stop();
    }
    myAudioIsPlaying = false;
}

tv::Task MyCube::_MyStartSpinnerSound() {
    myTimeBeforeStart = 0.27f;
    MySetVolumeForRPM();
    if (MySound* sound = myGameManager ? myGameManager->mySound.get() : nullptr)
        sound->MyPlaySound(sound->myAudioSpinnerStart.get());
    while (myTimeBeforeStart > 0) {
        myTimeBeforeStart -= tv::Time::deltaTime();
        co_await tv::nextFrame();
    }
    myAudioIsPlaying = true;
    if (MySound* sound = myGameManager ? myGameManager->mySound.get() : nullptr)
        sound->MyPlaySound(sound->myAudioSpinnerGoing.get());
}

void MyCube::Handle_MyDelegate_SoundSwitched(bool isOn) {
    // Switching off has silenced both sources; the running sound is still due while the spinner turns.
    if (!isOn || !myAudioIsPlaying || myRotationSpeed == 0) return;
    if (MySound* sound = myGameManager ? myGameManager->mySound.get() : nullptr)
        sound->MyPlaySound(sound->myAudioSpinnerGoing.get());
}
