#pragma once
// Colours and colour tables.
//
// `Rgb` is the platform colour record: three 16-bit components. Pixels hold 8 bits per
// component, the high byte of each; `Rgb::from8` widens by 257 so that 255 becomes
// 0xFFFF and the high byte survives any round trip.
//
// A `ColorTable` maps the pixel values of an indexed pixel map (8 or 4 bits) to colours.
// The standard tables put white at index 0 and black at the last index, the order the
// Boolean transfer modes rely on (see Port.h).

#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra::raster {

struct Rgb {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    static constexpr Rgb from8(uint8_t r, uint8_t g, uint8_t b) {
        return Rgb{uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)};
    }
    // 0xRRGGBB from the high bytes.
    constexpr uint32_t packed() const {
        return uint32_t(red >> 8) << 16 | uint32_t(green >> 8) << 8 | uint32_t(blue >> 8);
    }
    static constexpr Rgb fromPacked(uint32_t rgb) {
        return from8(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    }
    // Pixels only keep the high bytes, so that is what "the same colour" means here.
    constexpr bool samePixelColor(const Rgb& o) const { return packed() == o.packed(); }

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{0xFFFF, 0xFFFF, 0xFFFF};

class ColorTable {
public:
    ColorTable() = default;
    explicit ColorTable(std::vector<Rgb> entries) : entries_(std::move(entries)) {}

    // The standard table of a depth: 8 (the 6x6x6 cube with red, green, blue and grey
    // ramps) or 4 (sixteen colours); null for any other depth.
    static std::shared_ptr<const ColorTable> standard(int depth);

    int size() const { return int(entries_.size()); }
    const std::vector<Rgb>& entries() const { return entries_; }
    void setEntry(int index, Rgb color);

    // The colour of an index; black for an index outside the table.
    Rgb color(int index) const;
    // The index whose colour is nearest (squared distance of the 8-bit components; the
    // lowest index wins a tie) among the first `count` entries; 0 for an empty table.
    int nearestIndex(Rgb color, int count = INT32_MAX) const;

private:
    std::vector<Rgb> entries_;
};

} // namespace lumetra::raster
