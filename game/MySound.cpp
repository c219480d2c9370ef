// The sound switch: every sound the game starts goes through MyPlaySound.
#include "game/MySound.h"

#include "platform/settings.h"

MySound::MySound() {
    bindOperation("MyButtonAction_Sound", &MySound::MyButtonAction_Sound);
}

void MySound::start() {
    mySoundIsOn = true;
    if (tv::Settings::hasKey(kSoundKey)) mySoundIsOn = tv::Settings::getInt(kSoundKey) == 1;
    // A switch stored as off shows the button's off picture from the start.
    if (!mySoundIsOn) MyShowSwitchPicture();
}

void MySound::MyPlaySound(tv::AudioSource* source) {
    if (mySoundIsOn && source) source->play();
}

void MySound::MyButtonAction_Sound() {
    const bool wasOn = mySoundIsOn;
    mySoundIsOn = !mySoundIsOn;
    if (wasOn) {
        for (const auto* source :
             {&myAudioButton, &myAudioTimeBonus, &myAudioSpinnerStart, &myAudioSpinnerGoing})
            if (*source) (*source)->stop();
    } else {
        MyPlaySound(myAudioButton.get());
    }
    MyShowSwitchPicture();
    if (!myDelegate_SoundSwitched.empty()) myDelegate_SoundSwitched.invoke(mySoundIsOn);
}

void MySound::MyShowSwitchPicture() {
    if (!myButtonSoundOnOff) return;
    tv::Image* image = myButtonSoundOnOff->gameObject().getComponent<tv::Image>();
    if (!image) return;
    image->overrideSprite = mySoundIsOn ? nullptr : mySpriteOff;
}
