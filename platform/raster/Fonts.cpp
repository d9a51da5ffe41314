/*
 * Turns a font specification and Mac Roman bytes into metrics, widths and placed glyph bitmaps.
 * One process-wide cache does the work: a request selects an instance (family, size and style),
 * which borrows a face found by fontconfig and opened by FreeType, and each glyph is rendered the
 * first time its byte is needed. Where no face can be had, solid boxes stand in for the glyphs, so
 * layout still works. The public functions that touch the cache hold its mutex for the whole call.
 * Glyph addresses given out by layoutText stay valid only until the cache is reset or released.
 */
#include "platform/raster/Fonts.h"
#include "platform/textcodec/TextCodec.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace lumetra::raster {

namespace {

struct Family {
    const char* name;
    const char* face; // the fontconfig family drawn; null for the built-in test font
};

// Numbered by position; keep the order, callers store the numbers.
constexpr Family kFamilies[] = {
    {"System", "DejaVu Sans"},
    {"DejaVu Sans", "DejaVu Sans"},
    {"DejaVu Sans Mono", "DejaVu Sans Mono"},
    {"DejaVu Serif", "DejaVu Serif"},
    {"Lucida Grand", "DejaVu Sans"},
    {"Geneva", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},
    {"Charcoal", "DejaVu Sans"},
    {"Chicago", "DejaVu Sans"},
    {"Osaka", "DejaVu Sans"},
    {"Symbol", "DejaVu Sans"},
    {"Monaco", "DejaVu Sans Mono"},
    {"Andale Mono", "DejaVu Sans Mono"},
    {"Courier", "DejaVu Sans Mono"},
    {"Times", "DejaVu Serif"},
    {"New York", "DejaVu Serif"},
    {"Raster Test", nullptr},
};
constexpr int16_t kFamilyCount = int16_t(sizeof kFamilies / sizeof kFamilies[0]);

// Folds only the ASCII letters, so the result does not depend on the locale; other bytes must
// match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

constexpr size_t kMaxCharacters = 255;
// One-bit glyphs up to this size are auto-hinted (FontCache::glyph).
constexpr int kAutoHintedSizes = 8;


// An opened font file, shared by the instances of every size that use it. FreeType keeps one
// active size per face, so currentSize records which one was set last.
struct Face {
    FT_Face face = nullptr;
    std::string file;
    int index = 0;
    bool synthBold = false;
    bool synthItalic = false;
    int currentSize = 0;
};

// One family at one size and style: metrics and the glyphs of all 256 bytes, rendered
// on first use.
struct Instance {
    uint64_t key = 0;
    Face* face = nullptr; // null: the test font
    int size = 12;
    bool bold = false;
    bool antialias = false;
    FontInfo info;
    std::array<std::unique_ptr<Glyph>, 256> glyphs;
};

// The methods do not lock: the caller holds the mutex before it calls them or touches the public
// fields. Instances and glyphs are held by pointer, so references to them survive the growth of
// the containers.
class FontCache {
public:
    // Destroyed when the program ends, or when the plug-in bundle that holds this copy of
    // the raster core is unloaded.
    static FontCache& get() {
        static FontCache cache;
        return cache;
    }
    ~FontCache() { release(); }

    std::mutex mutex;
    uint32_t flags = 0;
    bool testMode = false;

    Instance& instance(const FontSpec& spec);
    const Glyph& glyph(Instance& in, uint8_t byte);
    void reset();
    void release();

private:
    Face* face(const char* family, bool bold, bool italic);
    void setSize(Face& f, int size);

    FT_Library library_ = nullptr;
    // Set when FreeType could not start, so that later lookups do not try again until release
    // clears it.
    bool libraryFailed_ = false;
    bool warned_ = false;
    std::map<std::string, std::unique_ptr<Face>> faces_; // by family and style; null = unavailable
    std::vector<std::unique_ptr<Instance>> instances_;
    Instance* last_ = nullptr;
};

// Finds or opens the face of a family and style, under a key such as "DejaVu Sans/bi" for bold
// italic or "DejaVu Sans/r" for plain. Null means that nothing could be opened; that answer is
// stored too, so a missing font costs one search and not one per request.
Face* FontCache::face(const char* family, bool bold, bool italic) {
    const std::string key = std::string(family) + (bold ? "/b" : "/r") + (italic ? "i" : "");
    if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();

    std::unique_ptr<Face> made;
    if (!library_ && !libraryFailed_) libraryFailed_ = FT_Init_FreeType(&library_) != 0;
    if (library_ && FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
        // Both substitutions must come before the match: they apply the user's configuration and
        // fill in the defaults that FcFontMatch relies on.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        // The file name belongs to the match, so it is copied into the Face before the match is
        // destroyed.
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(match, FC_SLANT, 0, &slant);
            FT_Face ftFace = nullptr;
            if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &ftFace) == 0) {
                made = std::make_unique<Face>();
                made->face = ftFace;
                made->file = reinterpret_cast<const char*>(file);
                made->index = index;
                // Fontconfig returns its closest font, which may lack the style asked for. Bold is
                // then imitated when the file found is lighter than demibold, and italic when it
                // is upright.
                made->synthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
                made->synthItalic = italic && slant == FC_SLANT_ROMAN;
            }
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    if (!made && !warned_) {
        warned_ = true;
        std::fprintf(stderr, "raster: no font file for \"%s\"; drawing with the built-in test font\n", family);
    }
    Face* result = made.get();
    faces_[key] = std::move(made);
    return result;
}

// Needed before metrics are read or a glyph is loaded, since another instance may have left the
// shared face at a different size. A width of 0 tells FreeType to use the height for both.
void FontCache::setSize(Face& f, int size) {
    if (f.currentSize != size) {
        FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(size));
        f.currentSize = size;
    }
}

Instance& FontCache::instance(const FontSpec& spec) {
    // An unknown family number falls back to entry 0, and a size of zero or less to 12.
    int familyIndex = (spec.family >= 0 && spec.family < kFamilyCount) ? spec.family : 0;
    const bool test = testMode || kFamilies[familyIndex].face == nullptr;
    const int size = spec.size > 0 ? std::min<int>(spec.size, kMaxFontSize) : 12;
    const bool bold = spec.face & kFaceBold, italic = spec.face & kFaceItalic;
    const bool antialias = (flags & kTextFlagAntialias) != 0;
    if (test) familyIndex = kFamilyCount; // one test font for every family
    // The family sits from bit 32, the size from bit 8, then bold, italic and antialias in bits 2,
    // 1 and 0: family 1 at 12 bold gives 0x100000C04. Italic and antialias are dropped for the
    // test font, whose boxes ignore them, so those variants share one instance.
    const uint64_t key = uint64_t(familyIndex) << 32 | uint64_t(size) << 8 | uint64_t(bold) << 2 |
                         uint64_t(italic && !test) << 1 | uint64_t(antialias && !test);
    if (last_ && last_->key == key) return *last_;
    for (auto& in : instances_)
        if (in->key == key) return *(last_ = in.get());

    auto in = std::make_unique<Instance>();
    in->key = key;
    in->size = size;
    in->bold = bold;
    in->antialias = antialias;
    if (!test) in->face = face(kFamilies[familyIndex].face, bold, italic);
    if (in->face) {
        setSize(*in->face, size);
        const FT_Size_Metrics& m = in->face->face->size->metrics;
        // FreeType's metrics are in 64ths of a pixel. Ascent and descent round up so that no row
        // is cut off: 700 becomes (700 + 63) >> 6 = 11. The descender is negative below the
        // baseline, hence the sign change.
        in->info.ascent = int16_t((m.ascender + 63) >> 6);
        in->info.descent = int16_t((-m.descender + 63) >> 6);
        // Because ascent and descent were rounded up, together they can exceed the rounded line
        // height; the leading then stays at 0.
        in->info.leading = int16_t(std::max<long>(0, ((m.height + 32) >> 6) - in->info.ascent - in->info.descent));
        in->info.widMax = int16_t((m.max_advance + 63) >> 6);
    } else {
        // At size 12 this gives ascent 9, descent 3, leading 1 and width 6, or 7 in bold. Taking
        // the descent as the remainder makes ascent and descent add up to the size.
        in->info.ascent = int16_t(3 * size / 4);
        in->info.descent = int16_t(size - in->info.ascent);
        in->info.leading = int16_t(size / 12);
        in->info.widMax = int16_t(std::max(1, size / 2) + (bold ? 1 : 0));
    }
    instances_.push_back(std::move(in));
    return *(last_ = instances_.back().get());
}

// Returns the cached glyph or makes it. A glyph that cannot be loaded is stored as well, empty and
// with no advance, so the attempt is not repeated.
const Glyph& FontCache::glyph(Instance& in, uint8_t byte) {
    std::unique_ptr<Glyph>& slot = in.glyphs[byte];
    if (slot) return *slot;
    auto g = std::make_unique<Glyph>();
    if (!in.face) {
        // The box is one pixel narrower than its advance, which keeps neighbours apart: at size 12
        // it is 5 wide and 9 high in an advance of 6. A space only advances.
        g->advance = int16_t(std::max(1, in.size / 2) + (in.bold ? 1 : 0));
        if (byte != ' ') {
            g->width = int16_t(g->advance - 1);
            g->height = in.info.ascent;
            g->top = in.info.ascent;
            g->coverage.assign(size_t(g->width) * size_t(g->height), 255);
        }
    } else {
        Face& f = *in.face;
        setSize(f, in.size);
        const char32_t code = macRomanToUnicode(byte);
        FT_Int32 load = FT_LOAD_DEFAULT | (in.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
        // In one-bit glyphs of the smallest sizes the fonts' own hints merge shapes (bold
        // 7 px "S" and "8" come out alike, "2" and "X" as blots); FreeType's auto-hinter
        // keeps the strokes apart there.
        if (!in.antialias && in.size <= kAutoHintedSizes) load |= FT_LOAD_FORCE_AUTOHINT;
        if (FT_Load_Char(f.face, code, load) == 0) {
            g->index = FT_Get_Char_Index(f.face, code);
            // Within this block the name means FreeType's glyph slot and hides the cache entry.
            // The next load on the face overwrites that slot, so the bitmap is copied out below.
            FT_GlyphSlot slot = f.face->glyph;
            // Slanting and emboldening work on the outline, so they must precede rendering.
            if (f.synthItalic) FT_GlyphSlot_Oblique(slot);
            if (f.synthBold) FT_GlyphSlot_Embolden(slot);
            if (FT_Render_Glyph(slot, in.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
                const FT_Bitmap& bm = slot->bitmap;
                g->left = int16_t(slot->bitmap_left);
                g->top = int16_t(slot->bitmap_top);
                g->width = int16_t(bm.width);
                g->height = int16_t(bm.rows);
                g->coverage.resize(size_t(bm.width) * bm.rows);
                for (unsigned y = 0; y < bm.rows; ++y) {
                    const unsigned char* row = bm.buffer + int64_t(y) * bm.pitch;
                    for (unsigned x = 0; x < bm.width; ++x) {
                        // One-bit rows pack eight pixels a byte, leftmost in the highest bit: x =
                        // 10 is bit 5 of byte 1. They are widened to 0 or 255 so that both modes
                        // yield one coverage byte per pixel.
                        const uint8_t c = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                              ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0)
                                              : row[x];
                        g->coverage[size_t(y) * bm.width + x] = c;
                    }
                }
            }
            // Rounded to the nearest pixel, 500 giving 8. It is taken even when rendering fails,
            // so the text after the glyph keeps its place.
            g->advance = int16_t((slot->advance.x + 32) >> 6);
        }
    }
    // A glyph without pixels, such as a space, ends with both dimensions 0 and no coverage; its
    // advance is kept.
    if (g->width <= 0 || g->height <= 0 || g->coverage.empty()) {
        g->width = g->height = 0;
        g->coverage.clear();
    }
    slot = std::move(g);
    return *slot;
}

// The order matters: instances point at faces, and faces must be closed before the library that
// owns them. The text flags, the test mode and the record of the warning survive, and the next
// request opens everything again.
void FontCache::release() {
    instances_.clear();
    last_ = nullptr;
    for (auto& [key, f] : faces_)
        if (f) FT_Done_Face(f->face);
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
    library_ = nullptr;
    libraryFailed_ = false;
}

void FontCache::reset() {
    release();
    flags = 0;
    testMode = false;
    warned_ = false;
}

} // namespace

const int16_t kTestFontFamily = kFamilyCount - 1;

char32_t macRomanToUnicode(uint8_t byte) { return textcodec::macRomanToUnicode(byte); }

// An unknown name gives 0, the same number as "System", so the result alone cannot tell the two
// apart.
int16_t fontNumber(std::string_view name) {
    for (int16_t i = 0; i < kFamilyCount; ++i)
        if (equalsIgnoringCase(name, kFamilies[i].name)) return i;
    return 0;
}

std::string fontName(int16_t number) {
    if (number < 0 || number >= kFamilyCount) return {};
    return kFamilies[number].name;
}

std::vector<std::string> fontFamilies() {
    std::vector<std::string> names;
    for (const Family& f : kFamilies) names.emplace_back(f.name);
    return names;
}

// Places each glyph at the sum of the advances before it and returns the total: "AB" in the plain
// test font at size 12 gives 0 and 6, and returns 12. Bytes past the 255th are ignored, and
// earlier contents of the output are discarded.
int32_t layoutText(const FontSpec& spec, std::string_view text, std::vector<PlacedGlyph>& out, FontInfo* info) {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    Instance& in = cache.instance(spec);
    if (info) *info = in.info;
    out.clear();
    int32_t x = 0;
    for (size_t i = 0; i < text.size() && i < kMaxCharacters; ++i) {
        const Glyph& g = cache.glyph(in, uint8_t(text[i]));
        out.push_back({&g, x});
        x += g.advance;
    }
    return x;
}

FontSource fontSource(const FontSpec& spec) {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    // The instance chooses the face exactly as text drawing does.
    const Instance& in = cache.instance(spec);
    // Stays at its defaults when the test font is in use, since that has no file.
    FontSource source;
    if (in.face) {
        source.file = in.face->file;
        source.index = in.face->index;
        source.synthBold = in.face->synthBold;
        source.synthItalic = in.face->synthItalic;
    }
    return source;
}

FontInfo fontInfo(const FontSpec& spec) {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    return cache.instance(spec).info;
}

int16_t textWidth(const FontSpec& spec, std::string_view text) {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    Instance& in = cache.instance(spec);
    int32_t x = 0;
    for (size_t i = 0; i < text.size() && i < kMaxCharacters; ++i) x += cache.glyph(in, uint8_t(text[i])).advance;
    // The sum can pass 16 bits, as 255 glyphs of 200 pixels make 51000; it is then held at 32767,
    // while layoutText returns the full value.
    return int16_t(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
}

uint32_t swapTextFlags(uint32_t flags) {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    const uint32_t old = cache.flags;
    // All bits set means read without changing. A new antialias setting selects other instances
    // from the next request on, and those already made stay cached.
    if (flags != 0xFFFFFFFFu) cache.flags = flags;
    return old;
}

void setTestFontMode(bool on) {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    cache.testMode = on;
}

bool testFontMode() {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    return cache.testMode;
}

// Also puts the flags, the test mode and the warning back to their initial state, where
// releaseFonts only frees the fonts. Both invalidate glyphs already handed out.
void resetFontCache() {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    cache.reset();
}

void releaseFonts() {
    FontCache& cache = FontCache::get();
    std::lock_guard lock(cache.mutex);
    cache.release();
}

} // namespace lumetra::raster
