// Reading a 1024 x 1024 RGBA PNG through PngFileHandler against a bare libpng loop over
// the same bytes into the same kind of 32-bit rows (peer: png_read_row per row plus the
// reorder to alpha first), and blending 512 x 512 pixels through alphaBlend against the
// formula on plain arrays (peer: the same arithmetic without the port copies), with the
// allocations of each repeat counted.
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>

#include "persistence/streams/FMemoryStream.h"
#include "ui/draw/DrawRegistration.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/draw/UOffscreen.h"

#include "bench/CountedAllocations.h"

namespace {

using namespace lumetra;

constexpr int kSide = 1024;

// A picture with some structure, so that compression has work to undo.
UDIBitmap* picture(int side)
{
    // The caller owns the returned bitmap and has to release it.
    auto* d = new UDIBitmap(UPoint(side, side), 32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Rows are stepped by getRowBytes() rather than side * 4, so the fill does not depend
            // on rows being tightly packed. The casts keep the low eight bits, so the pattern
            // repeats: x = 300 stores 44 in p[1].
            uint8_t* p = d->getPixelBase() + y * d->getRowBytes() + x * 4;
            p[0] = uint8_t(x ^ y);
            p[1] = uint8_t(x);
            p[2] = uint8_t(y);
            p[3] = uint8_t((x * y) >> 4);
        }
    return d;
}

// Encodes the picture once, on the first call, and hands the same bytes to both read benchmarks.
// registerDraw() runs in here too, ahead of the first bitmap. The bytes are copied into a string
// because the stream ends with the lambda.
const std::string& pngBytes()
{
    static const std::string bytes = [] {
        registerDraw();
        UDIBitmap* d = picture(kSide);
        FMemoryStream out;
        PngFileHandler().write(d, &out);
        d->release();
        return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getSize()));
    }();
    return bytes;
}

void BM_PngFileHandlerRead(benchmark::State& state)
{
    // Calling pngBytes() before the loop keeps the encoding out of the timing. The copy is not
    // const, so data() gives a mutable pointer.
    std::string bytes = pngBytes();
    PngFileHandler handler;
    for (auto _ : state) {
        // Each pass gets a new stream, so the read starts at the first byte again.
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        auto* image = new UDIBitmap;
        if (!handler.read(image, &stream, 0))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image->getPixelBase());
        image->release();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PngFileHandlerRead)->Unit(benchmark::kMillisecond);

// Read position over bytes that are borrowed, not owned; the string must outlive the decode.
struct Reader {
    const std::string* bytes;
    size_t at;
};

void readBytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // libpng expects exactly n bytes or no return at all. png_error does not return: it jumps to
    // the setjmp point of the read loop.
    if (r->at + n > r->bytes->size())
        png_error(png, "short");
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
}

// The peer: the same file decoded by libpng alone into zeroed 32-bit rows, reordered.
void BM_BareLibpngRead(benchmark::State& state)
{
    const std::string& bytes = pngBytes();
    for (auto _ : state) {
        Reader reader{&bytes, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("read failed");
            png_destroy_read_struct(&png, &info, nullptr);
            break;
        }
        png_set_read_fn(png, &reader, &readBytes);
        // The header has to be read before the width and height can be asked for. No
        // transformations are requested, so rows arrive in the file's own layout, which the buffer
        // and the reorder below take to be four bytes per pixel.
        png_read_info(png, info);
        png_read_update_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (png_uint_32 y = 0; y < h; ++y) {
            uint8_t* row = pixels.data() + size_t(y) * w * 4;
            png_read_row(png, row, nullptr);
            for (png_uint_32 x = 0; x < w; ++x, row += 4) {
                // Alpha is saved first, then the colours shift up from the last byte down, so
                // nothing is overwritten before it is read. 10, 20, 30, 40 becomes 40, 10, 20, 30.
                const uint8_t a = row[3];
                row[3] = row[2];
                row[2] = row[1];
                row[1] = row[0];
                row[0] = a;
            }
        }
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_BareLibpngRead)->Unit(benchmark::kMillisecond);

constexpr int kBlend = 512;

// The argument is the overall alpha, 255 or 128. The target is not refilled between repeats, so
// each blend lands on the result of the one before.
void BM_AlphaBlend(benchmark::State& state)
{
    registerDraw();
    auto* target = new UBitmap(UPoint(kBlend, kBlend));
    target->fillColor(UColor(uint32_t(0x808080)));
    auto* device = new UOffscreen(target);
    UDIBitmap* source = picture(kBlend);
    const URect all(kBlend, kBlend);
    UBitmap::drawBlended(source, device, all, all, int32_t(state.range(0))); // buffers made once
    long perRepeat = 0;
    for (auto _ : state) {
        const long before = allocations.load();
        UBitmap::drawBlended(source, device, all, all, int32_t(state.range(0)));
        // Overwritten on each repeat, so the counter reports the allocations of the last one, not
        // a sum or an average.
        perRepeat = allocations.load() - before;
    }
    state.counters["allocations"] = double(perRepeat);
    state.SetItemsProcessed(state.iterations() * kBlend * kBlend);
    source->release();
    device->release();
    target->release();
}
BENCHMARK(BM_AlphaBlend)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

// The peer: the formula alone, over a plain destination array.
void BM_BlendFormulaOnArrays(benchmark::State& state)
{
    // The destination starts at 128 in every byte, the same grey 0x808080 that BM_AlphaBlend fills
    // its target with.
    std::vector<uint8_t> src(size_t(kBlend) * kBlend * 4), dst(src.size(), 128);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 7);
    const uint32_t a = uint32_t(state.range(0));
    for (auto _ : state) {
        for (size_t i = 0; i < src.size(); i += 4) {
            const uint32_t sa = src[i];
            for (int c = 1; c < 4; ++c) {
                // Colours count as already multiplied by their alpha. With colour 100, alpha 155
                // and destination 128, a = 255 gives 100 + 12927 / 255 = 150. With a = 128 the
                // destination weight is (65025 - 19840) >> 8 = 176, and (12800 + 176 * 128) >> 8 =
                // 138. As sa * a is at most 65025, the unsigned subtraction cannot wrap.
                const uint32_t v = a == 255 ? src[i + c] + ((255 - sa) * dst[i + c] + 127) / 255
                                            : (src[i + c] * a + ((65025 - sa * a) >> 8) * dst[i + c]) >> 8;
                // The source bytes do not keep colour at or below alpha, so sums can pass 255:
                // colour 200 with alpha 0 over 128 gives 328, and without the clamp the cast would
                // wrap it to 72.
                dst[i + c] = uint8_t(v > 255 ? 255 : v);
            }
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlend * kBlend);
}
BENCHMARK(BM_BlendFormulaOnArrays)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
