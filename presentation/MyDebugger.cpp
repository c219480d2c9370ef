// Appends every log message of the app, with its stack trace, to "debugLog.txt" in the app's data
// folder, and lives across scene loads.
#include "presentation/MyDebugger.h"

std::filesystem::path MyDebugger::MyLogPath() {
    const std::filesystem::path& folder = tv::AppInfo::dataFolder();
    if (folder.empty()) return {};
    return folder / kLogFileName;
}

void MyDebugger::awake() {
    subscribe();
    tv::GameObject::dontDestroyOnLoad(gameObject());
}

void MyDebugger::onEnable() {
    subscribe();
}

MyDebugger::~MyDebugger() {
    for (int id : subscriptions_)
        tv::Log::unsubscribe(id);
}

void MyDebugger::subscribe() {
    subscriptions_.push_back(
        tv::Log::subscribe([this](const std::string& message, const std::string& stackTrace,
                                  tv::LogLevel type) { HandleLog(message, stackTrace, type); }));
}

void MyDebugger::HandleLog(const std::string& message, const std::string& stackTrace, tv::LogLevel type) {
    (void)type;
    output = message;
    stack = stackTrace;
    Log();
}

void MyDebugger::Log() {
    // Only ever the data folder (without one there is nowhere to write), into a private file; a failed
    // write is let go: logging it would come straight back here.
    (void)tv::AppInfo::appendToDataFile(kLogFileName, output + '\n' + stack + "\n" + '\n');
}
