// Fuzz target: the driver's script reader on arbitrary bytes. Every line either gives a command whose
// arguments are in range or an error naming its line; nothing crashes or reads out of bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "backend/headless/ScriptReader.h"

using namespace tv::headless;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkCommand(const Command& c) {
    check(c.line >= 1);
    check(std::isfinite(c.point.x) && std::isfinite(c.point.y));
    switch (c.kind) {
    case CommandKind::Frames:
        check(c.count >= 0);
        break;
    case CommandKind::Seconds:
        check(std::isfinite(c.seconds) && c.seconds >= 0);
        break;
    case CommandKind::Circle:
        check(c.count >= 1 && std::isfinite(c.radius) && std::isfinite(c.angleFrom) &&
              std::isfinite(c.angleTo));
        break;
    case CommandKind::Drag:
        check(c.count >= 1 && !c.name.empty());
        break;
    case CommandKind::Key:
        check(isKeyName(c.name));
        break;
    case CommandKind::Click:
    case CommandKind::Action:
    case CommandKind::Screenshot:
        check(!c.name.empty());
        break;
    default:
        break;
    }
    if (c.value) check(std::isfinite(*c.value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Line by line, as the driver's tests and tools call it.
    int line = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ParsedLine parsed = parseScriptLine(std::string_view(text).substr(start, end - start), ++line);
        check(!(parsed.command && parsed.error));
        if (parsed.command) {
            check(parsed.command->line == line);
            checkCommand(*parsed.command);
        }
        if (parsed.error) check(parsed.error->line == line && !parsed.error->message.empty());
        start = end + 1;
    }

    // As a stream, as the driver reads a script: commands until the end or the first bad line.
    std::istringstream in(text);
    ScriptReader reader(in);
    int last = 0;
    while (auto c = reader.next()) {
        check(c->line > last);
        last = c->line;
        checkCommand(*c);
    }
    if (reader.error()) check(reader.error()->text().rfind("script:", 0) == 0);
    return 0;
}
