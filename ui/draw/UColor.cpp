/*
 * Mixes colours, converts them to and from hue scales, text and the platform record, and stores
 * them in archives and attributes. Two tables indexed by the same colour number supply the
 * keywords with their packed values and the display names. The hue conversions read only the high
 * byte of a component, work on fractions and truncate on the way back, so a trip through HLS can
 * return a slightly different colour. A palette index of 0 or more makes the platform conversion
 * and the comparison ignore the components; setPlatformColor, fromString and read clear it, while
 * setHLS and loadAttributes leave it alone.
 */
#include "ui/draw/UColor.h"

#include "ui/draw/DrawArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/raster/Color.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lumetra {

// Colour 17 answers to "darkgray": skins written for the program use that keyword for it.
const UColor::NamedColor UColor::kNamedColors_[UColor::kNamedColorCount] = {
    {"black", 0x000000},     {"white", 0xFFFFFF},       {"gray5", 0xEBEBEB},       {"gray10", 0xEBEBEB},
    {"gray20", 0xDEDEDE},    {"gray30", 0xC8C8C8},      {"gray40", 0xB4B4B4},      {"gray50", 0xA0A0A0},
    {"gray60", 0x8C8C8C},    {"gray70", 0x787878},      {"gray80", 0x6E6E6E},      {"gray90", 0x505050},
    {"red", 0xFF0000},       {"lightred", 0xFF7D7D},    {"darkred", 0x5A0000},     {"green", 0x00FF00},
    {"lightgreen", 0x8CFF8C}, {"darkgray", 0x005A00},   {"blue", 0x0000FF},        {"lightblue", 0x99C1FF},
    {"darkblue", 0x00005A},  {"magenta", 0xFF00FF},     {"lightmagenta", 0xFFA3FF}, {"darkmagenta", 0x700070},
    {"yellow", 0xFFFF00},    {"lightyellow", 0xFFFFC8}, {"darkyellow", 0x646400},  {"orange", 0xFFA500},
    {"lightorange", 0xFFD564}, {"darkorange", 0x9F6700}, {"gold", 0xFFCC66},       {"black50", 0x323232},
    {"black70", 0x464646},
};

namespace {

// Parallel to kNamedColors_: entry n here is the display name of entry n there, so an entry added
// or moved in one table needs the same change in the other.
UTranslatedString kColorNames[UColor::kNamedColorCount] = {
    {"Black"},        {"White"},       {"Gray 5"},        {"Gray 10"},     {"Gray 20"},
    {"Gray 30"},      {"Gray 40"},     {"Gray 50"},       {"Gray 60"},     {"Gray 70"},
    {"Gray 80"},      {"Gray 90"},     {"Red"},           {"Light Red"},   {"Dark Red"},
    {"Green"},        {"Light Green"}, {"Dark Green"},    {"Blue"},        {"Light Blue"},
    {"Dark Blue"},    {"Magenta"},     {"Light Magenta"}, {"Dark Magenta"}, {"Yellow"},
    {"Light Yellow"}, {"Dark Yellow"}, {"Orange"},        {"Light Orange"}, {"Dark Orange"},
    {"Gold"},         {"Black 50"},    {"Black 70"},
};

// The inner clamp runs before the conversion because a float outside the int32_t range has no
// defined result. A blend from 0 to 0xFF00 at t = 2 gives 130560, is held to 65536 and ends as
// 65535.
uint16_t clampComponent(float v) { return uint16_t(std::clamp(int32_t(std::clamp(v, -1.0f, 65536.0f)), 0, 0xFFFF)); }

// 255 * c truncated toward zero, low 8 bits, as a 16-bit component. Inputs far outside
// 0..255 are held to a range whose conversion is defined.
uint16_t componentFromUnit(double c)
{
    const double scaled = std::clamp(255.0 * c, -0x1p62, 0x1p62);
    // Keeps the byte in the high half, as setRGB does: c = 0.5 gives 127.5, truncated to 127 and
    // stored as 0x7F00.
    return uint16_t((uint64_t(int64_t(scaled)) & 0xFF) << 8);
}

// One channel as a function of hue in degrees: it rises from p to q over 0..60, stays at q until
// 180, falls back over 180..240 and stays at p until 360. Hue 30 gives the midpoint of p and q.
// One turn of correction is enough for a hue of 0..360 shifted by 120 either way.
double hlsValue(double p, double q, double hue)
{
    if (hue < 0)
        hue += 360;
    if (hue > 360)
        hue -= 360;
    if (hue < 60)
        return p + (q - p) * hue / 60;
    if (hue < 180)
        return q;
    if (hue < 240)
        return p + (q - p) * (240 - hue) / 60;
    return p;
}

} // namespace

UColor::UColor(const UColor& a, const UColor& b, float t)
    : red(clampComponent(float(a.red) + t * (float(b.red) - float(a.red)))),
      green(clampComponent(float(a.green) + t * (float(b.green) - float(a.green)))),
      blue(clampComponent(float(a.blue) + t * (float(b.blue) - float(a.blue))))
{
}

const char* UColor::getColorKeyword(int n) { return isNamed(n) ? kNamedColors_[n].keyword : nullptr; }

const char* UColor::getColorName(int n) { return isNamed(n) ? kColorNames[n].getText() : "Unknown Color"; }

void UColor::setPlatformColor(const raster::Rgb& rgb)
{
    index = -1;
    red = rgb.red;
    green = rgb.green;
    blue = rgb.blue;
}

void UColor::getPlatformColor(raster::Rgb& out) const
{
    if (index < 0) {
        out = raster::Rgb{red, green, blue};
        return;
    }
    // A palette colour takes its value from the table here, so whatever its components hold does
    // not reach the caller.
    out = raster::ColorTable::standard(8)->color(index);
}

void UColor::setHLS(int32_t h, int32_t l, int32_t s)
{
    const double hue = 360.0 * (double(h) / 255.0);
    const double light = double(l) / 255.0;
    const double sat = double(s) / 255.0;
    // m2 is the highest channel value and m1 the lowest, placed so that their mean is the
    // lightness. Lightness 0.25 at full saturation gives 0.5 and 0; 0.75 gives 1 and 0.5. The two
    // formulas keep m2 from passing 1 on the 0 to 255 scale.
    const double m2 = light < 0.5 ? light * (1 + sat) : light + sat - light * sat;
    const double m1 = 2 * light - m2;
    double r = light, g = light, b = light;
    if (sat != 0) {
        // The channels read the same curve a third of a turn apart. At hue 0 red reads 120 degrees
        // (m2), green 0 and blue 240 (both m1), which is pure red.
        r = hlsValue(m1, m2, hue + 120);
        g = hlsValue(m1, m2, hue);
        b = hlsValue(m1, m2, hue - 120);
    }
    red = componentFromUnit(r);
    green = componentFromUnit(g);
    blue = componentFromUnit(b);
}

void UColor::getHLS(int32_t& h, int32_t& l, int32_t& s) const
{
    const double r = double(red >> 8) / 255.0;
    const double g = double(green >> 8) / 255.0;
    const double b = double(blue >> 8) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double light = (max + min) / 2;
    double hue = 0;
    double sat = 0;
    // Greys keep hue and saturation 0. The test also guards the divisions below: with max above
    // min, none of the divisors can be 0.
    if (max != min) {
        const double delta = max - min;
        sat = light <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
        if (r == max)
            hue = (g - b) / delta;
        else if (g == max)
            hue = 2 + (b - r) / delta;
        else
            hue = 4 + (r - g) / delta;
        hue /= 6;
        // Only the red branch can go negative, when blue exceeds green. Magenta gives -1/6, which
        // becomes 5/6 and is returned as 212.
        if (hue < 0)
            hue += 1;
    }
    h = int32_t(255 * hue);
    l = int32_t(255 * light);
    s = int32_t(255 * sat);
}

void UColor::getHSV(int32_t& h, int32_t& s, int32_t& v) const
{
    const int32_t r = red >> 8;
    const int32_t g = green >> 8;
    const int32_t b = blue >> 8;
    const int32_t max = std::max({r, g, b});
    const int32_t min = std::min({r, g, b});
    v = max;
    // The spread relative to the largest channel, truncated: bytes 128, 64, 64 give 64 * 255 / 128
    // = 127.5, so 127. Black is handled apart because it would divide by 0.
    s = max == 0 ? 0 : int32_t(float((max - min) * 255) / float(max));
    h = 0;
    // Saturation is 0 only when all three bytes are equal, since a spread of 1 already gives at
    // least 1. Past this return delta is therefore not 0.
    if (s == 0)
        return;
    const float delta = float(max - min);
    const float rc = float(max - r) / delta;
    const float gc = float(max - g) / delta;
    const float bc = float(max - b) / delta;
    float x;
    if (r == max)
        x = bc - gc;
    else if (g == max)
        x = 2 + rc - bc;
    else
        x = 4 + gc - rc;
    if (x < 0)
        x += 6;
    h = int32_t(255 * (x / 6));
}

bool UColor::fromString(const char* text, UColor& out)
{
    if (!text)
        return false;
    if (std::strlen(text) == 7 && text[0] == '#') {
        char hash;
        unsigned r = 0, g = 0, b = 0;
        // Fields that do not parse stay 0, as they always have in skin files.
        std::sscanf(text, "%c%2x%2x%2x", &hash, &r, &g, &b);
        // The masks matter because %x also accepts a sign: a field of "-1" parses as the largest
        // unsigned value and is cut to 0xFF here.
        out.setRGB((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
        return true;
    }
    for (int n = 0; n < kNamedColorCount; ++n)
        if (std::strcmp(text, kNamedColors_[n].keyword) == 0) {
            out.setNamed(n);
            return true;
        }
    return false;
}

void UColor::toString(const UColor& color, CmStr& out)
{
    // The comparison covers all 16 bits and the palette index, so a palette colour or one with low
    // bits set is written as hex. Where two names share a value the lower number wins: colour 3
    // comes out as "gray5", not "gray10".
    for (int n = 0; n < kNamedColorCount; ++n)
        if (color == UColor(n)) {
            out = kNamedColors_[n].keyword;
            return;
        }
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(color.red >> 8), unsigned(color.green >> 8),
                  unsigned(color.blue >> 8));
    out = text;
}

bool UColor::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The stream order is red, blue, green, matching write; the constructor below takes red,
    // green, blue. Locals keep a short stream from leaving a half-read colour.
    uint16_t r = 0, b = 0, g = 0;
    if (!stream || !stream->readUInt16(r) || !stream->readUInt16(b) || !stream->readUInt16(g))
        return false;
    *this = UColor(r, g, b);
    // The colour has already been replaced at this point, so false from this check does not mean
    // it is unchanged.
    return archiveIsClear(archive);
}

bool UColor::write(FArchive& archive)
{
    // The palette index is not stored, so a palette colour reads back as the plain RGB of its
    // components.
    FByteStream* stream = archive.getStream();
    return stream && stream->writeUInt16(red) && stream->writeUInt16(blue) && stream->writeUInt16(green) &&
           archiveIsClear(archive);
}

bool UColor::saveAttributes(FAttributes& attributes)
{
    return attributes.setInt("Red", red) && attributes.setInt("Green", green) && attributes.setInt("Blue", blue);
}

bool UColor::loadAttributes(FAttributes& attributes)
{
    // A missing component keeps its value: older files may lack one.
    attributes.getUInt16("Red", red);
    attributes.getUInt16("Green", green);
    attributes.getUInt16("Blue", blue);
    // Reports success even when no component was found; callers cannot use the result to detect
    // missing attributes.
    return true;
}

void registerColorClasses() { registerClass<UColor>(CmObject::classRecord(), &createDefaultInstance<UColor>); }

} // namespace lumetra
