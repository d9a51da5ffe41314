/*
 * Builds the two standard palettes and converts between palette indexes and colours. The palettes
 * are built once and handed out as shared const objects, so setEntry can only change a table the
 * caller made. Lookups tolerate bad input: reads outside a table give black and writes there do
 * nothing. Matching compares the high byte of each component, the part a pixel keeps.
 */
#include "platform/raster/Color.h"

namespace lumetra::raster {

namespace {

std::vector<Rgb> standard8() {
    std::vector<Rgb> e;
    e.reserve(256);
    // The cube, brightest first, without black (which closes the table).
    for (int r = 5; r >= 0; --r)
        for (int g = 5; g >= 0; --g)
            for (int b = 5; b >= 0; --b)
                if (r || g || b) e.push_back(Rgb::from8(uint8_t(r * 0x33), uint8_t(g * 0x33), uint8_t(b * 0x33)));
    // Ramps of the levels the cube lacks.
    const uint8_t ramp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (uint8_t v : ramp) e.push_back(Rgb::from8(v, 0, 0));
    for (uint8_t v : ramp) e.push_back(Rgb::from8(0, v, 0));
    for (uint8_t v : ramp) e.push_back(Rgb::from8(0, 0, v));
    for (uint8_t v : ramp) e.push_back(Rgb::from8(v, v, v));
    // The cube gives 6 × 6 × 6 - 1 = 215 entries and the four ramps 40, so black lands at index
    // 255. A cube colour sits at (5 - r) × 36 + (5 - g) × 6 + (5 - b): pure red (5, 0, 0) at 35.
    e.push_back(kBlack);
    return e;
}

std::vector<Rgb> standard4() {
    const uint32_t packed[16] = {0xFFFFFF, 0xFCF305, 0xFF6402, 0xDD0806, 0xF20884, 0x4600A5,
                                 0x0000D4, 0x02ABEA, 0x1FB714, 0x006411, 0x562C05, 0x90713A,
                                 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    std::vector<Rgb> e;
    for (uint32_t p : packed) e.push_back(Rgb::fromPacked(p));
    return e;
}

} // namespace

std::shared_ptr<const ColorTable> ColorTable::standard(int depth) {
    // Immutable constants, made on first use.
    static const auto table8 = std::make_shared<const ColorTable>(standard8());
    static const auto table4 = std::make_shared<const ColorTable>(standard4());
    if (depth == 8) return table8;
    if (depth == 4) return table4;
    return nullptr;
}

void ColorTable::setEntry(int index, Rgb color) {
    if (index >= 0 && index < size()) entries_[size_t(index)] = color;
}

Rgb ColorTable::color(int index) const {
    if (index < 0 || index >= size()) return kBlack;
    return entries_[size_t(index)];
}

int ColorTable::nearestIndex(Rgb color, int count) const {
    const uint32_t want = color.packed();
    int best = 0;
    int bestDistance = INT32_MAX;
    const int n = count < size() ? count : size();
    for (int i = 0; i < n; ++i) {
        const uint32_t have = entries_[size_t(i)].packed();
        const int dr = int(want >> 16 & 0xFF) - int(have >> 16 & 0xFF);
        const int dg = int(want >> 8 & 0xFF) - int(have >> 8 & 0xFF);
        const int db = int(want & 0xFF) - int(have & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie. The largest distance, 3 × 255 ×
        // 255 = 195075, fits an int easily, so the first entry examined always replaces the
        // initial value.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

} // namespace lumetra::raster
