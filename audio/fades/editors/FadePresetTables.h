#pragma once
// The inner points of the eight fade-in and eight fade-out presets, in percent of the fade's
// length and of full gain (the end points are added where they are applied). Plain data, so
// that the build's icon art draws the same shapes the presets give.

#include <cstdint>

namespace lumetra::fadepresets {

struct Point {
    double x;
    double y;
};
struct Preset {
    int32_t count;
    Point points[5];
};

inline constexpr int32_t kPresetCount = 8;

inline constexpr Preset kFadeIn[kPresetCount] = {
    {4, {{6.5, 35}, {16.5, 63}, {39.5, 86}, {69.5, 95}}},
    {3, {{10.5, 33}, {30.5, 66}, {67.5, 90}}},
    {3, {{25, 38.268343236}, {50, 70.7106767811}, {75, 92.387953251}}},
    {1, {{50, 50}}},
    {5, {{12.5, 3.8060233}, {25, 14.6446609}, {50, 50}, {75, 85.35533905}, {87.5, 96.1939766}}},
    {3, {{25, 7.61204674}, {50, 29.2893218}, {75, 61.7316567}}},
    {3, {{34.5, 9}, {67.5, 30}, {90, 67.5}}},
    {4, {{35, 5}, {63, 17}, {84.5, 40}, {94.5, 70}}},
};

inline constexpr Preset kFadeOut[kPresetCount] = {
    {4, {{6.5, 65}, {16.5, 37}, {39.5, 14}, {69.5, 5}}},
    {3, {{12.5, 64}, {31.5, 32}, {63.5, 10}}},
    {3, {{25, 61.7316567}, {50, 29.2893218}, {75, 7.61204674}}},
    {1, {{50, 50}}},
    {5, {{12.5, 96.1939766}, {25, 85.35533905}, {50, 50}, {75, 14.6446609}, {87.5, 3.8060233}}},
    {3, {{25, 92.387953251}, {50, 70.7106767811}, {75, 38.268343236}}},
    {3, {{34.5, 91}, {67.5, 70}, {90, 32.5}}},
    {4, {{37, 93}, {64, 83}, {85, 61}, {94.5, 30}}},
};

} // namespace lumetra::fadepresets
