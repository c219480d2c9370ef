// The hidden text input that brings up a phone's keyboard, and its text into SDL's event queue.
#include "backend/web/PageText.h"

#include <emscripten.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tv::web {

namespace {

// The input keeps two characters before the caret, so that the keyboard's erase key has something to erase
// (an input event tells it apart from typed text); after each change it holds them alone again. Keyboards
// that compose a word (its letters shown underlined) send it when the composition ends.
// clang-format off
EM_JS(void, jsWantText, (int wanted), {
    const keep = "  ";
    let field = Module.torvaneTextField;
    if (!field) {
        if (!(navigator.maxTouchPoints > 0) || !wanted) return;
        field = document.createElement("input");
        field.type = "text";
        field.id = "torvane-text";
        field.setAttribute("aria-label", "Text for the game");
        field.setAttribute("autocomplete", "off");
        field.setAttribute("autocorrect", "off");
        field.setAttribute("autocapitalize", "off");
        field.setAttribute("spellcheck", "false");
        field.setAttribute("enterkeyhint", "done");
        // Out of sight but focusable; 16 px keeps phones from zooming in on it.
        field.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;" +
                              "padding:0;font-size:16px;background:transparent;color:transparent;";
        field.value = keep;
        let composing = false;
        const take = () => {
            const v = field.value;
            if (v.startsWith(keep)) {
                const text = v.slice(keep.length);
                if (text) {
                    const n = lengthBytesUTF8(text) + 1;
                    const p = _malloc(n);
                    stringToUTF8(text, p, n);
                    try { _torvane_page_text(p); } finally { _free(p); }
                }
            } else {
                // Erased into what the input keeps: as many Backspaces as characters went.
                for (let i = Math.max(1, keep.length - v.length); i > 0; --i)
                    for (const type of ["keydown", "keyup"]) {
                        const e = new KeyboardEvent(type, { key: "Backspace", code: "Backspace", bubbles: true,
                                                            cancelable: true });
                        Object.defineProperty(e, "keyCode", { get: () => 8 });
                        Object.defineProperty(e, "which", { get: () => 8 });
                        window.dispatchEvent(e);
                    }
            }
            field.value = keep;
            field.setSelectionRange(keep.length, keep.length);
        };
        field.addEventListener("compositionstart", () => { composing = true; });
        field.addEventListener("compositionend", () => { composing = false; take(); });
        field.addEventListener("input", (e) => { if (!composing && !e.isComposing) take(); });
        document.body.appendChild(field);
        Module.torvaneTextField = field;
        // A touch on the game while a field takes text focuses the input within the gesture, which is
        // when browsers open the keyboard.
        Module.canvas.addEventListener("touchend", () => {
            if (Module.torvaneTextWanted && document.activeElement !== field) field.focus({ preventScroll: true });
        });
    }
    if (Boolean(wanted) === Boolean(Module.torvaneTextWanted)) return;
    Module.torvaneTextWanted = Boolean(wanted);
    if (wanted) {
        field.value = keep;
        field.focus({ preventScroll: true });
    } else {
        field.blur();
    }
});
// clang-format on

} // namespace

void wantText(bool wanted) {
    jsWantText(wanted ? 1 : 0);
}

} // namespace tv::web

/// Text the page's hidden input received: into SDL's queue as typed text, in pieces that fit its events,
/// never splitting a character.
extern "C" EMSCRIPTEN_KEEPALIVE void torvane_page_text(const char* text) {
    std::string rest = text ? text : "";
    while (!rest.empty()) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        constexpr std::size_t room = sizeof(e.text.text) - 1;
        std::size_t n = std::min(room, rest.size());
        while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80)
            --n;
        if (n == 0) break;
        std::memcpy(e.text.text, rest.data(), n);
        e.text.text[n] = 0;
        e.text.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
        SDL_PushEvent(&e);
        rest.erase(0, n);
    }
}
