// The game's short sounds and the sound switch that gates every sound the game starts. The switch
// is toggled by the sound button and kept under the "Sound" key of the settings store.
#pragma once

#include <memory>

#include "game/MyCallbackList.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

class MySound : public tv::Component {
public:
    MySound();

    /// Settings key of the switch: 1 on, 0 off.
    static constexpr const char* kSoundKey = "Sound";

    /// Button click: every button action, the tap click, and the sound button turning the sound on.
    tv::Ref<tv::AudioSource> myAudioButton;
    /// Chime of the diamond award.
    tv::Ref<tv::AudioSource> myAudioTimeBonus;
    /// Start and running sounds of the spinner.
    tv::Ref<tv::AudioSource> myAudioSpinnerStart;
    tv::Ref<tv::AudioSource> myAudioSpinnerGoing;
    /// The sound button; its image shows `mySpriteOff` while the sound is off.
    tv::Ref<tv::Button> myButtonSoundOnOff;
    std::shared_ptr<tv::Sprite> mySpriteOff;

    /// Called after the sound button flips the switch, with the new state (the stage resumes the
    /// running sound of a turning spinner when the sound comes back on).
    MyCallbackList<bool> myDelegate_SoundSwitched;

    /// Starts the source if the sound is on; otherwise does nothing. An empty source is skipped.
    void MyPlaySound(tv::AudioSource* source);
    /// Bound to the sound button: flips the switch. Off silences every source at once (a switch that
    /// reads off is silent); on clicks once.
    void MyButtonAction_Sound();

    /// The switch (read by the report and by the save of the records).
    bool soundIsOn() const { return mySoundIsOn; }

protected:
    void start() override;

private:
    void MyShowSwitchPicture();

    bool mySoundIsOn = true;
};
