// Appends every log message of the app, with its stack trace, to "debugLog.txt" in the app's data
// folder, and lives across scene loads.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/scene.h"

class MyDebugger : public tv::Component {
public:
    /// The last message.
    std::string output;
    /// The last message's stack trace.
    std::string stack;

    MyDebugger() = default;
    MyDebugger(const MyDebugger&) = delete;
    ~MyDebugger() override;

    /// The log file's name in the data folder.
    static constexpr const char* kLogFileName = "debugLog.txt";
    /// The log file: "debugLog.txt" in the data folder; empty while there is no data folder.
    static std::filesystem::path MyLogPath();

    /// Keeps the message and its stack trace and appends them to the file.
    void HandleLog(const std::string& message, const std::string& stackTrace, tv::LogLevel type);
    /// Appends the kept entry: the message line, the stack trace line and an empty line.
    void Log();

protected:
    void awake() override;
    void onEnable() override;

private:
    void subscribe();
    // Every subscription made (one at creation and one at each enabling): all of them handle every
    // message. They end with the component (however it goes), so the log never calls a
    // destroyed debugger.
    std::vector<int> subscriptions_;
};
