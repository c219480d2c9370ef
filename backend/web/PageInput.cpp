// Scripted input as browser events on the canvas.
#include "backend/web/PageInput.h"

#include <emscripten.h>

namespace tv::web {

namespace {

// clang-format off
EM_JS(void, jsTouch, (const char* type, int id, double x, double y), {
    const canvas = Module.canvas;
    const r = canvas.getBoundingClientRect();
    const t = new Touch({ identifier: id, target: canvas, clientX: r.left + x, clientY: r.top + r.height - y,
                          pageX: r.left + x, pageY: r.top + r.height - y, radiusX: 1, radiusY: 1, force: 1 });
    const kind = UTF8ToString(type);
    Module.torvaneTouches = Module.torvaneTouches || new Map();
    if (kind === "touchend" || kind === "touchcancel") Module.torvaneTouches.delete(id);
    else Module.torvaneTouches.set(id, t);
    const held = Array.from(Module.torvaneTouches.values());
    canvas.dispatchEvent(new TouchEvent(kind, { touches: held, targetTouches: held, changedTouches: [t],
                                                bubbles: true, cancelable: true }));
});

// Takes x and y in CSS pixels from the canvas's bottom left and flips y for the browser: with the
// canvas top at 50 and a height of 600, y 100 becomes clientY 550. The buttons argument is the
// mask of buttons held during the event, 1 being the left one.
EM_JS(void, jsMouse, (const char* type, double x, double y, int buttons), {
    const canvas = Module.canvas;
    const r = canvas.getBoundingClientRect();
    canvas.dispatchEvent(new MouseEvent(UTF8ToString(type), { clientX: r.left + x, clientY: r.top + r.height - y,
                                                               button: 0, buttons: buttons, bubbles: true,
                                                               cancelable: true }));
});

// Sends a whole key press, down and up, in one call. The table gives key, keyCode and, where it
// differs from the key, code: Space is " " with code "Space". F5 gets keyCode 116, and A becomes
// key "a", code "KeyA", keyCode 65. Other names pass unchanged with keyCode 0.
EM_JS(void, jsKey, (const char* name), {
    // The game's key names as the browser's key values and codes.
    const n = UTF8ToString(name);
    const named = { Escape: ["Escape", 27], Space: [" ", 32, "Space"], Return: ["Enter", 13, "Enter"],
                    Left: ["ArrowLeft", 37], Right: ["ArrowRight", 39], Up: ["ArrowUp", 38],
                    Down: ["ArrowDown", 40], Tab: ["Tab", 9], Backspace: ["Backspace", 8] };
    let key = n, keyCode = 0, code = n;
    if (named[n]) { key = named[n][0]; keyCode = named[n][1]; code = named[n][2] || named[n][0]; }
    else if (/^F([1-9]|1[0-2])$/.test(n)) { keyCode = 111 + Number(n.slice(1)); }
    else if (/^[A-Z]$/.test(n)) { key = n.toLowerCase(); keyCode = n.charCodeAt(0); code = "Key" + n; }
    else if (/^[0-9]$/.test(n)) { keyCode = n.charCodeAt(0); code = "Digit" + n; }
    for (const type of ["keydown", "keyup"]) {
        const e = new KeyboardEvent(type, { key: key, code: code, bubbles: true, cancelable: true });
        // keyCode and which are read-only getters on the event's prototype, so properties of the
        // event itself are defined over them.
        Object.defineProperty(e, "keyCode", { get: () => keyCode });
        Object.defineProperty(e, "which", { get: () => keyCode });
        window.dispatchEvent(e);
    }
});
// clang-format on

} // namespace

void dispatchInput(const InputState& made, float ratio) {
    // Positions come in drawable pixels and the browser wants CSS pixels: at a ratio of 2, 300
    // becomes 150. A ratio of 0 or less leaves them unscaled.
    const double k = ratio > 0 ? 1.0 / ratio : 1.0;
    for (const Touch& t : made.touches) {
        const double x = t.position.x * k, y = t.position.y * k;
        switch (t.phase) {
        case TouchPhase::Began:
            jsTouch("touchstart", t.fingerId, x, y);
            break;
        case TouchPhase::Moved:
            jsTouch("touchmove", t.fingerId, x, y);
            break;
        case TouchPhase::Ended:
            jsTouch("touchend", t.fingerId, x, y);
            break;
        case TouchPhase::Canceled:
            jsTouch("touchcancel", t.fingerId, x, y);
            break;
        // A resting finger sends no event, but it stays in torvaneTouches and so is still listed
        // as held in the other fingers' events.
        case TouchPhase::Stationary:
            break;
        }
    }
    const double mx = made.mousePosition.x * k, my = made.mousePosition.y * k;
    // The pointer is moved to the spot with no button held before the press, so the page knows the
    // position when the button goes down. Without a press or release, a move is sent only if the
    // mouse moved, with buttons 1 during a drag.
    if (made.mouseDown[0]) {
        jsMouse("mousemove", mx, my, 0);
        jsMouse("mousedown", mx, my, 1);
    } else if (made.mouseUp[0])
        jsMouse("mouseup", mx, my, 0);
    else if (made.mouseDelta.x != 0 || made.mouseDelta.y != 0)
        jsMouse("mousemove", mx, my, made.mouseHeld[0] ? 1 : 0);
    // Only newly pressed keys are sent; jsKey adds the release itself, so a key held over several
    // frames arrives as one short press.
    for (const std::string& key : made.keysDown)
        jsKey(key.c_str());
}

} // namespace tv::web
