#pragma once
// Pixel maps as rows of characters, so that expected pixel sets read as pictures.

#include "platform/raster/Port.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lumetra::raster::test {

using Picture = std::vector<std::string>;

// '.' white, '#' black, further colours (0xRRGGBB) as given; '?' for anything else.
inline Picture picture(const PixelMap& map, const std::map<uint32_t, char>& more = {}) {
    Picture rows;
    for (int y = 0; y < map.height(); ++y) {
        std::string row;
        for (int x = 0; x < map.width(); ++x) {
            const uint32_t c = map.color(x, y).packed();
            if (auto it = more.find(c); it != more.end()) row += it->second;
            else if (c == 0xFFFFFF) row += '.';
            else if (c == 0) row += '#';
            else row += '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// A table row of drawing tests: what to draw on a map of the given size, and the
// picture it must give.
struct DrawCase {
    const char* name;
    int width, height;
    std::function<void(Port&)> draw;
    Picture want;
};

// A map of the given depth filled with white.
inline PixelMap whiteMap(int width, int height, int depth = 32) {
    PixelMap map(width, height, depth);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) map.setColor(x, y, kWhite);
    return map;
}

} // namespace lumetra::raster::test
