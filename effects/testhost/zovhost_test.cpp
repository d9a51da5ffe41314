// zovhost-test BUNDLE [FRAMES] [--editor OUT.png]: loads a ZOV 2 bundle, opens its effect, prints
// what it declares, runs an impulse through processReplacing and closes it; with --editor it also
// opens the effect's editor on a headless surface and writes what it draws to OUT.png. Exit
// status 0 when all of it worked.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/testhost/HeadlessSurface.h"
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
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    const int32_t w = rect ? rect->right - rect->left : 0, h = rect ? rect->bottom - rect->top : 0;
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "zovhost-test: the editor has no size\n");
        return false;
    }
    lumetra::HeadlessSurface surface(w, h);
    if (host.dispatch(effEditOpen, 0, 0, surface.parent()) != 1) {
        std::fprintf(stderr, "zovhost-test: the editor did not open\n");
        return false;
    }
    host.dispatch(effEditDraw, 0, 0, rect);
    host.dispatch(effEditIdle);
    lumetra::raster::PixelMap picture(w, h, 32);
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

}  // namespace

int main(int argc, char** argv)
{
    std::string editorPng;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--editor" && i + 1 < argc)
            editorPng = argv[++i];
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    argv = args.data();
    if (argc < 2) {
        std::fprintf(stderr, "usage: zovhost-test BUNDLE.zov [FRAMES] [--editor OUT.png]\n");
        return 2;
    }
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
    char text[kZovMaxVendorStrLen] = {};
    host.dispatch(effGetEffectName, 0, 0, text);
    std::printf("effect: %s\n", text);
    char id[5] = {char(e->uniqueID >> 24), char(e->uniqueID >> 16), char(e->uniqueID >> 8), char(e->uniqueID), 0};
    std::printf("unique id: %s, version %d, zov version %ld\n", id, e->version,
                long(host.dispatch(effGetZovVersion)));
    std::printf("inputs %d, outputs %d, parameters %d, programs %d, flags 0x%x\n", e->numInputs, e->numOutputs,
                e->numParams, e->numPrograms, unsigned(e->flags));

    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(effSetBlockSize, 0, frames);
    host.dispatch(effMainsChanged, 0, 1);
    for (int32_t i = 0; i < e->numParams; ++i) {
        char name[kZovMaxNameLen] = {}, display[kZovMaxDisplayLen] = {}, label[kZovMaxNameLen] = {};
        host.dispatch(effGetParamName, i, 0, name);
        host.dispatch(effGetParamDisplay, i, 0, display);
        host.dispatch(effGetParamLabel, i, 0, label);
        std::printf("  parameter %d: %s = %s %s (%.6f)\n", i, name, display, label, host.getParameter(i));
    }

    int32_t channels = std::max(e->numInputs, e->numOutputs);
    std::vector<std::vector<float>> in(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
    std::vector<float*> inPtrs, outPtrs;
    for (int32_t c = 0; c < channels; ++c) {
        in[size_t(c)][0] = 1.0f;
        inPtrs.push_back(in[size_t(c)].data());
        outPtrs.push_back(out[size_t(c)].data());
    }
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
    const bool rendered = editorPng.empty() || renderEditor(host, editorPng);
    host.dispatch(effMainsChanged, 0, 0);
    host.close();
    std::printf("closed\n");
    return rendered ? 0 : 1;
}
