// Where the font files are: fontconfig's best match on the desktop, the files bundled with the page in
// the browser edition.
#pragma once

#include <string>

namespace tv::gl {

/// The file of the face for a family and weight; empty if none. `index` is the face's index in the file.
std::string fontFileFor(const std::string& family, bool bold, int& index);
/// A file with a glyph for `cp`; empty if none is known.
std::string fontFileWithChar(char32_t cp, int& index);
/// Starts reading the lookup's configuration on a worker thread, so that the first lookup (the first text
/// drawn) need not wait for it: the window app calls it before it opens the window. Lookups wait for it.
void prepareFontFiles();
/// Counted by every font library: the lookup's caches are freed when the last library goes (loaded again
/// on next use), so a run that makes and drops renderers ends with nothing left behind.
void fontFilesAcquire();
void fontFilesRelease();

} // namespace tv::gl
