// The fade panel's icons: the sixteen preset shapes, the two curve kinds and the restore
// arrow, drawn into the program's resource store.
#include "audio/fades/editors/FadePresetTables.h"
#include "ui/skin/tools/DefaultSkinArt.h"

#include <cmath>

namespace lumetra::skinart {

namespace {

constexpr int kIconSide = 16;
constexpr uint32_t kInk = 0xFF202830u;
constexpr uint32_t kFill = 0xFF8CA0B8u;
constexpr uint32_t kClear = 0x00000000u;

// The preset's gain in percent at x percent, straight between its points.
double presetGain(const fadepresets::Preset& preset, bool fadeIn, double x)
{
    double px = 0, py = fadeIn ? 0 : 100;
    for (int i = 0; i <= preset.count; ++i) {
        const double nx = i < preset.count ? preset.points[i].x : 100;
        const double ny = i < preset.count ? preset.points[i].y : (fadeIn ? 100 : 0);
        if (x <= nx)
            return nx == px ? ny : py + (ny - py) * (x - px) / (nx - px);
        px = nx;
        py = ny;
    }
    return py;
}

// The shape inside a one-pixel margin: the area under the curve filled, the curve inked.
uint32_t presetIcon(int x, int y, bool fadeIn, int index)
{
    const fadepresets::Preset& preset = (fadeIn ? fadepresets::kFadeIn : fadepresets::kFadeOut)[index];
    if (x < 1 || x > kIconSide - 2 || y < 1 || y > kIconSide - 2)
        return kClear;
    const double span = kIconSide - 3;
    const double top = 1 + span * (1 - presetGain(preset, fadeIn, (x - 1) * 100.0 / span) / 100.0);
    if (std::fabs(y - top) < 0.75)
        return kInk;
    return y > top ? kFill : kClear;
}

// A smooth S for the spline, a polyline with corners for the linear kind.
uint32_t kindIcon(int x, int y, bool spline)
{
    if (x < 1 || x > kIconSide - 2)
        return kClear;
    const double t = (x - 1) / double(kIconSide - 3);
    double g;
    if (spline)
        g = 0.5 - 0.5 * std::cos(M_PI * t);
    else
        g = t < 0.4 ? t * 0.25 / 0.4 : (t < 0.7 ? 0.25 + (t - 0.4) * 0.6 / 0.3 : 0.85 + (t - 0.7) * 0.15 / 0.3);
    const double row = 1 + (kIconSide - 3) * (1 - g);
    return std::fabs(y - row) < 0.9 ? kInk : kClear;
}

// An arc of three quarters with its arrow head: back to where it was.
uint32_t restoreIcon(int x, int y)
{
    const double c = (kIconSide - 1) / 2.0, dx = x - c, dy = y - c;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double angle = std::atan2(dy, dx);
    if (r > 4.0 && r < 6.0 && angle > -M_PI / 2)
        return kInk;
    // The head at the arc's open end, pointing left.
    if (y >= 1 && y <= 5 && x >= 5 && x <= 9 && std::abs(y - 3) <= x - 5)
        return kInk;
    return kClear;
}

} // namespace

void appendFadeEditorPictures(std::vector<NumberedPicture>& out)
{
    // Resource numbers of the fade-out and fade-in rows, presets 0 to 7.
    const int outNumbers[fadepresets::kPresetCount] = {19405, 19413, 19411, 19401, 19415, 19409, 19407, 19402};
    const int inNumbers[fadepresets::kPresetCount] = {19403, 19406, 19408, 19400, 19414, 19410, 19412, 19404};
    for (int i = 0; i < fadepresets::kPresetCount; ++i) {
        out.push_back({outNumbers[i], kIconSide, kIconSide, [i](int x, int y) { return presetIcon(x, y, false, i); }});
        out.push_back({inNumbers[i], kIconSide, kIconSide, [i](int x, int y) { return presetIcon(x, y, true, i); }});
    }
    out.push_back({kFadeSplinePicture, kIconSide, kIconSide, [](int x, int y) { return kindIcon(x, y, true); }});
    out.push_back({kFadeLinearPicture, kIconSide, kIconSide, [](int x, int y) { return kindIcon(x, y, false); }});
    out.push_back({kRestorePicture, kIconSide, kIconSide, restoreIcon});
}

} // namespace lumetra::skinart
