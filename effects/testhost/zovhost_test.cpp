// zovhost-test BUNDLE [FRAMES] [--editor OUT.png]: loads a ZOV 2 bundle, opens its effect, prints
// what it declares, runs an impulse through processReplacing and closes it; with --editor it also
// opens the effect's editor on a headless surface and writes what it draws to OUT.png.
// zovhost-test BUNDLE --process IN.wav OUT.wav [--block B] [--param I=V]...: runs a Wave file
// through the effect in blocks of B frames (512) at the file's rate, with the parameters set
// first, and writes what it gives as 32-bit floats. Exit status 0 when all of it worked.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/testhost/HeadlessSurface.h"
#include "effects/testhost/WaveFile.h"
#include "effects/testhost/ZovTestHost.h"
#include "platform/raster/Png.h"

using lumetra::ZovTestHost;

namespace {

// Opens the editor on a surface of its size, draws it, idles it once and writes the picture.
bool renderEditor(ZovTestHost& host, const std::string& path)
{
    if (!(host.effect()->flags & effFlagsHasEditor)) {
        std::fprintf(stderr, "zovhost-test: the effect has no editor\n");
        return false;
    }
    // The effect points this at its own rectangle. If it does not answer, rect stays null, the
    // size becomes 0 by 0 and the editor is refused below.
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    const int32_t w = rect ? rect->right - rect->left : 0, h = rect ? rect->bottom - rect->top : 0;
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "zovhost-test: the editor has no size\n");
        return false;
    }
    // The editor draws into this surface through parent(), so it has to outlive the editor:
    // effEditClose is sent before the function returns.
    lumetra::HeadlessSurface surface(w, h);
    if (host.dispatch(effEditOpen, 0, 0, surface.parent()) != 1) {
        std::fprintf(stderr, "zovhost-test: the editor did not open\n");
        return false;
    }
    host.dispatch(effEditDraw, 0, 0, rect);
    host.dispatch(effEditIdle);
    lumetra::raster::PixelMap picture(w, h, 32);
    // The surface gives 0xRRGGBBAA. Shifting drops the alpha and the mask makes the pixel opaque:
    // 0x336699CC becomes 0xFF336699.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            picture.setValue(x, y, 0xFF000000u | surface.pixel(x, y) >> 8);
    host.dispatch(effEditClose);
    std::string error;
    if (!lumetra::raster::writePng(picture, path, false, &error)) {
        std::fprintf(stderr, "zovhost-test: %s\n", error.c_str());
        return false;
    }
    std::printf("editor: %dx%d written to %s\n", int(w), int(h), path.c_str());
    return true;
}

// main fills this from the options. block must be at least 1, or the loop in processFile would not
// advance; parameters keep their command-line order, so of two for one index the last wins.
struct ProcessJob {
    std::string in;
    std::string out;
    int32_t block = 512;
    std::vector<std::pair<int32_t, float>> parameters;
};

bool parseNumber(const char* text, double& value)
{
    // end == text catches text without a number and *end != 0 catches trailing characters, as in
    // 12x. strtod also reads inf and nan and overflows 1e999 to infinity, which isfinite refuses.
    // value is written even when the answer is false.
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(value);
}

// The file through the effect, block by block; a mono file feeds every input.
int processFile(ZovTestHost& host, const ProcessJob& job)
{
    // The record belongs to the plug-in and is valid until host.close() below; nothing reads it
    // after that.
    ZovEffectRecord* e = host.effect();
    lumetra::WaveData wave;
    std::string error;
    if (!lumetra::readWave(job.in, wave, error)) {
        std::fprintf(stderr, "zovhost-test: %s: %s\n", job.in.c_str(), error.c_str());
        return 1;
    }
    const int32_t fileChannels = int32_t(wave.channels.size());
    // A mono file also passes for an effect without inputs, where it only sets the length of the
    // output.
    if (fileChannels != e->numInputs && fileChannels != 1) {
        std::fprintf(stderr, "zovhost-test: the file has %d channels, the effect %d inputs\n", int(fileChannels),
                     int(e->numInputs));
        return 1;
    }
    // All indexes are checked before effOpen, so a wrong one stops the run before any parameter is
    // set. It answers 2, as main does for bad arguments; failed work answers 1.
    for (const auto& [index, value] : job.parameters)
        if (index < 0 || index >= e->numParams) {
            std::fprintf(stderr, "zovhost-test: the effect has no parameter %d\n", int(index));
            return 2;
        }
    // Rate, block size and parameters are set before the effect is switched on, so its first block
    // already runs with them.
    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, float(wave.rate));
    host.dispatch(effSetBlockSize, 0, job.block);
    for (const auto& [index, value] : job.parameters)
        host.setParameter(index, value);
    host.dispatch(effMainsChanged, 0, 1);
    // At least one row each way, so the pointer arrays are never empty even when the effect
    // declares no inputs or no outputs.
    const int32_t inputs = std::max<int32_t>(e->numInputs, 1);
    const int32_t outputs = std::max<int32_t>(e->numOutputs, 1);
    std::vector<std::vector<float>> in(size_t(inputs), std::vector<float>(size_t(job.block), 0.0f));
    std::vector<std::vector<float>> out(size_t(outputs), std::vector<float>(size_t(job.block), 0.0f));
    // These point into the rows above, so the rows may be refilled but not resized while blocks
    // run.
    std::vector<float*> inPtrs, outPtrs;
    for (auto& row : in)
        inPtrs.push_back(row.data());
    for (auto& row : out)
        outPtrs.push_back(row.data());
    lumetra::WaveData result;
    result.rate = wave.rate;
    // As long as the input: what an effect would still sound after the last input frame is not
    // captured.
    result.channels.assign(size_t(e->numOutputs), std::vector<float>(size_t(wave.frames()), 0.0f));
    for (int64_t at = 0; at < wave.frames(); at += job.block) {
        // The frames that count in this block: 1200 frames in blocks of 512 give 512, 512 and 176.
        // The effect still gets 512 the last time, and 176 are copied out.
        const int32_t n = int32_t(std::min<int64_t>(job.block, wave.frames() - at));
        for (int32_t c = 0; c < inputs; ++c) {
            const std::vector<float>& source = wave.channels[size_t(fileChannels == 1 ? 0 : c)];
            // Clears the whole row first, or a short last block would be followed by samples of
            // the block before it.
            std::fill(in[size_t(c)].begin(), in[size_t(c)].end(), 0.0f);
            std::copy(source.begin() + at, source.begin() + at + n, in[size_t(c)].begin());
        }
        // process adds to what the buffers hold, so without this each block would pile onto the
        // one before.
        for (auto& row : out)
            std::fill(row.begin(), row.end(), 0.0f);
        // Whole blocks, as the engine runs them; the last one padded with silence.
        if (e->flags & effFlagsCanReplacing)
            host.processReplacing(inPtrs.data(), outPtrs.data(), job.block);
        else
            host.process(inPtrs.data(), outPtrs.data(), job.block);
        for (int32_t c = 0; c < e->numOutputs; ++c)
            std::copy(out[size_t(c)].begin(), out[size_t(c)].begin() + n, result.channels[size_t(c)].begin() + at);
    }
    host.dispatch(effMainsChanged, 0, 0);
    host.close();
    if (!lumetra::writeWave(job.out, result, error)) {
        std::fprintf(stderr, "zovhost-test: %s: %s\n", job.out.c_str(), error.c_str());
        return 1;
    }
    std::printf("processed %lld frames into %s\n", static_cast<long long>(wave.frames()), job.out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string editorPng;
    std::vector<char*> args;
    ProcessJob job;
    bool processing = false;
    // Starts at 0 so that the program name stays args[0] and the bundle becomes args[1], wherever
    // the options stand. An option without its values falls through to the plain arguments: a
    // closing --editor after the bundle is then read as FRAMES and refused as 0.
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--editor" && i + 1 < argc) {
            editorPng = argv[++i];
        } else if (option == "--process" && i + 2 < argc) {
            processing = true;
            job.in = argv[++i];
            job.out = argv[++i];
        } else if (option == "--block" && i + 1 < argc) {
            double block = 0.0;
            // The range is tested before the cast to int32_t, and the comparison with floor
            // refuses fractions such as 1.5.
            if (!parseNumber(argv[++i], block) || block < 1 || block > 8192 || block != std::floor(block)) {
                std::fprintf(stderr, "zovhost-test: --block takes a whole number of frames from 1 to 8192\n");
                return 2;
            }
            job.block = int32_t(block);
        } else if (option == "--param" && i + 1 < argc) {
            const std::string pair = argv[++i];
            // 3=0.25 splits into index 3 and value 0.25. The bound of 100000 only keeps the cast
            // to int32_t in range; whether the effect has such a parameter is checked in
            // processFile, once it is loaded.
            const size_t equals = pair.find('=');
            double index = 0.0, value = 0.0;
            if (equals == std::string::npos || !parseNumber(pair.substr(0, equals).c_str(), index) ||
                !parseNumber(pair.substr(equals + 1).c_str(), value) || index < 0 || index != std::floor(index) ||
                index > 100000 || value < 0.0 || value > 1.0) {
                std::fprintf(stderr, "zovhost-test: --param takes INDEX=VALUE, VALUE from 0 to 1, not \"%s\"\n",
                             pair.c_str());
                return 2;
            }
            job.parameters.emplace_back(int32_t(index), float(value));
        } else {
            args.push_back(argv[i]);
        }
    }
    // From here on argc and argv mean the plain arguments only. They point into args, which must
    // not change any more, and no null pointer follows the last one.
    argc = int(args.size());
    argv = args.data();
    if (argc < 2) {
        std::fprintf(stderr, "usage: zovhost-test BUNDLE.zov [FRAMES] [--editor OUT.png]\n"
                             "       zovhost-test BUNDLE.zov --process IN.wav OUT.wav [--block B] [--param I=V]...\n");
        return 2;
    }
    // Returns from within, so FRAMES and --editor have no effect together with --process.
    if (processing) {
        ZovTestHost host;
        std::string error;
        if (!host.load(argv[1], &error)) {
            std::fprintf(stderr, "zovhost-test: %s\n", error.c_str());
            return 1;
        }
        return processFile(host, job);
    }
    // atoi gives 0 for text that does not start with a number, which the range check then refuses.
    int32_t frames = argc > 2 ? std::atoi(argv[2]) : 512;
    if (frames <= 0 || frames > 1 << 20) {
        std::fprintf(stderr, "zovhost-test: FRAMES must be between 1 and 1048576\n");
        return 2;
    }

    ZovTestHost host;
    std::string error;
    if (!host.load(argv[1], &error)) {
        std::fprintf(stderr, "zovhost-test: %s\n", error.c_str());
        return 1;
    }
    ZovEffectRecord* e = host.effect();
    // Zeroed, so an effect that leaves the name unanswered prints an empty one.
    char text[kZovMaxVendorStrLen] = {};
    host.dispatch(effGetEffectName, 0, 0, text);
    std::printf("effect: %s\n", text);
    // The id is four characters, highest byte first: 0x41424344 prints as ABCD.
    char id[5] = {char(e->uniqueID >> 24), char(e->uniqueID >> 16), char(e->uniqueID >> 8), char(e->uniqueID), 0};
    std::printf("unique id: %s, version %d, zov version %ld\n", id, e->version,
                long(host.dispatch(effGetZovVersion)));
    std::printf("inputs %d, outputs %d, parameters %d, programs %d, flags 0x%x\n", e->numInputs, e->numOutputs,
                e->numParams, e->numPrograms, unsigned(e->flags));

    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    // The whole impulse goes through in one call, so the block size is the full frame count.
    host.dispatch(effSetBlockSize, 0, frames);
    host.dispatch(effMainsChanged, 0, 1);
    for (int32_t i = 0; i < e->numParams; ++i) {
        // Declared inside the loop so that each parameter starts with empty texts and cannot show
        // those of the one before.
        char name[kZovMaxNameLen] = {}, display[kZovMaxDisplayLen] = {}, label[kZovMaxNameLen] = {};
        host.dispatch(effGetParamName, i, 0, name);
        host.dispatch(effGetParamDisplay, i, 0, display);
        host.dispatch(effGetParamLabel, i, 0, label);
        std::printf("  parameter %d: %s = %s %s (%.6f)\n", i, name, display, label, host.getParameter(i));
    }

    // Both sides get the larger count, so one loop can fill both pointer arrays: one input and two
    // outputs give two rows each, the second input row being spare.
    int32_t channels = std::max(e->numInputs, e->numOutputs);
    std::vector<std::vector<float>> in(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
    std::vector<float*> inPtrs, outPtrs;
    for (int32_t c = 0; c < channels; ++c) {
        // frames is at least 1 by the check above, so the first sample exists.
        in[size_t(c)][0] = 1.0f;
        inPtrs.push_back(in[size_t(c)].data());
        outPtrs.push_back(out[size_t(c)].data());
    }
    // The output rows start at zero, so the accumulating call gives the bare output too and the
    // peaks below can be read the same way.
    if (e->flags & effFlagsCanReplacing)
        host.processReplacing(inPtrs.data(), outPtrs.data(), frames);
    else
        host.process(inPtrs.data(), outPtrs.data(), frames);
    for (int32_t c = 0; c < e->numOutputs; ++c) {
        float peak = 0.0f;
        for (float v : out[size_t(c)])
            peak = std::max(peak, std::fabs(v));
        std::printf("  output %d peak %.6f\n", c, peak);
    }
    // Without a picture to write this counts as success. A failure is kept until the end, so the
    // effect is still switched off and closed before the exit status reports it.
    const bool rendered = editorPng.empty() || renderEditor(host, editorPng);
    host.dispatch(effMainsChanged, 0, 0);
    host.close();
    std::printf("closed\n");
    return rendered ? 0 : 1;
}
