// Starting and stopping the game on a data folder.
#include "backend/headless/Session.h"

#include "engine/RoundRecord.h"
#include "platform/math.h"

namespace tv {

// Builds the running game from its setup and takes it down again. The engine pointer doubles as
// the "started" flag, so a second start() or stop() returns at once, and after a stop() a new
// start() seeds the random source with the same number again.
Session::~Session() {
    stop();
}

void Session::setDevices(RenderDevice* render, AudioDevice* audio, SystemDevice* system) {
    render_ = render;
    audio_ = audio;
    system_ = system;
    if (engine_) {
        engine_->setRenderDevice(render_);
        engine_->setAudioDevice(audio_);
        engine_->setSystemDevice(system_);
    }
}

void Session::openStore() {
    if (store_) return;
    store_ = setup_.dataFolder.empty() ? std::make_unique<SettingsStore>()
                                       : std::make_unique<SettingsStore>(setup_.dataFolder / "settings.db");
    Settings::install(store_.get());
}

void Session::start() {
    if (engine_) return;
    openStore();
    Random::global().seed(setup_.seed);
    engine_ = std::make_unique<Engine>();
    engine_->setScreenSize(setup_.width, setup_.height);
    // The game sees its input through the one-pointer model, so its rounds can be recorded and replayed.
    engine_->setModelInput(true);
    InputCarry carry;
    carry.touchScreen = touchScreen_;
    carry.mouse = mouse_;
    carry.lastPointer = lastPointer_;
    engine_->inputModel().reset(carry);
    engine_->setSeed(setup_.seed);
    engine_->setRenderDevice(render_);
    engine_->setAudioDevice(audio_);
    engine_->setSystemDevice(system_);
    if (setup_.startScenes) setup_.startScenes();
}

void Session::stop() {
    if (!engine_) return;
    touchScreen_ = engine_->inputModel().carry().touchScreen;
    mouse_ = engine_->inputModel().carry().mouse;
    lastPointer_ = engine_->inputModel().carry().lastPointer;
    engine_->quit();
    if (store_) store_->flush(); // the store logs its own failures
    engine_.reset();
    store_.reset(); // uninstalls itself
}

void Session::setScreenSize(int w, int h) {
    setup_.width = w;
    setup_.height = h;
    if (engine_) engine_->setScreenSize(w, h);
}

} // namespace tv
