// One run of the app on a data folder: the settings store, the seeded random source, the engine and its
// devices, the scenes loaded. The window app and the driver both start and stop the game through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/Engine.h"
#include "platform/settings.h"

namespace tv {

struct SessionSetup {
    /// The edition's data folder; the store is `<dataFolder>/settings.db`. Empty: a memory-only store.
    std::filesystem::path dataFolder;
    std::uint64_t seed = 1;
    /// Screen size in pixels.
    int width = 768, height = 1024;
    /// Registers the scenes with the current engine and loads the first one.
    std::function<void()> startScenes;
};

class Session {
public:
    explicit Session(SessionSetup setup) : setup_(std::move(setup)) {}
    /// Stops the session if it still runs.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Devices handed to every engine this session makes (nullptr: none). Set before start().
    void setDevices(RenderDevice* render, AudioDevice* audio, SystemDevice* system);

    /// Opens and installs the store (before start, for what the app reads ahead of the game, such as
    /// the last window). Does nothing when it is open.
    void openStore();
    /// Opens and installs the store (unless open), seeds Random::global(), makes an engine with the
    /// devices and the screen size, and starts the scenes. Does nothing when already started.
    void start();
    /// Sends the quit notification, flushes the store (an orderly exit keeps what the game wrote), and
    /// frees the engine and the store. Does nothing when not started.
    void stop();
    bool started() const { return engine_ != nullptr; }

    /// The running engine; only while started.
    Engine& engine() { return *engine_; }
    /// The store; only while open (from openStore or start until stop).
    SettingsStore& store() { return *store_; }
    const SessionSetup& setup() const { return setup_; }
    /// Changes the screen size of the running engine and of engines made later.
    void setScreenSize(int w, int h);

private:
    SessionSetup setup_;
    RenderDevice* render_ = nullptr;
    AudioDevice* audio_ = nullptr;
    SystemDevice* system_ = nullptr;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<Engine> engine_;
    /// What the devices still hold when the app starts again: a touch screen once seen, the cursor, the
    /// pointer used last.
    bool touchScreen_ = false;
    Vec2 mouse_{0, 0};
    PointerKind lastPointer_ = PointerKind::Mouse;
};

} // namespace tv
