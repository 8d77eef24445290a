#pragma once

// The text font shipped in the assets ("fonts/"): its faces are added to the application's
// font database and the family becomes the application's font. Glyphs it lacks (Chinese)
// come from the system's fonts, which Qt falls back to glyph by glyph; emoji come first from the
// system's colour emoji face (Noto Color Emoji on Debian), which is added too.
namespace AppFonts {

// Returns the number of faces that were loaded; with none, the system's font stays.
int install();

} // namespace AppFonts
