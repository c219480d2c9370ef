// Shows a smoothed frame rate and the screen's resolution in a UI text.
#include "presentation/MyFPS.h"

#include <cstdio>

#include "platform/input.h"
#include "platform/time.h"

std::string MyFPS::MyFormat(float smoothedDeltaTime, int width, int height, int refreshRate) {
    char buf[128];
    // The frame time in milliseconds is not part of the text; only the rate with one decimal is.
    std::snprintf(buf, sizeof buf, "(%.1f fps) %d x %d @ %dHz", 1.0 / smoothedDeltaTime, width, height,
                  refreshRate);
    return buf;
}

void MyFPS::update() {
    deltaTime += (tv::Time::deltaTime() - deltaTime) * 0.1f;
    if (myTextFPS)
        myTextFPS->text =
            MyFormat(deltaTime, tv::Screen::width(), tv::Screen::height(), tv::Screen::refreshRate());
}
