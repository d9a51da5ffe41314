#pragma once
// The skin preference page as the tests show it: two skins in the user's "Skins" folder
// (one with a one-colour preview, so that its scaled picture is known), the manager that
// lists them, and the page built in a window's content.

#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <filesystem>

namespace lumetra {

class GSkinPreference;
class UView;

namespace testing {

inline constexpr int kPageWidth = 320;
inline constexpr int kPageHeight = 230;
inline constexpr uint32_t kPreviewRgb = 0xCC3366;

// Writes "Blau" (contact with "mailto:", a preview) and "Grün" (a bare contact, none).
void writePageSkins(const std::filesystem::path& dataHome);
// The page for the pack of that name, built into the window.
void buildPage(UView* window, GSkinPreference& preference, const char* skinName);

} // namespace testing
} // namespace lumetra
