#pragma once
// The cursor keys of a surface as the keyboard's: a press and a release to the application.

namespace lumetra::surface {

// "Up", "Down", "Left", "Right" or "Enter"; false for any other name.
bool pressCursorKey(const char* name);

} // namespace lumetra::surface
