// The three effect bundles loaded with dlopen into one process, each run by its own host
// replacing and accumulating.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/testhost/HeadlessSurface.h"
#include "effects/testhost/ZovTestHost.h"
#include "include/zov2/zov2.h"
#include "platform/raster/Fonts.h"

namespace { namespace LUMETRA_UNIT {

struct Bundle {
    const char* path;
    int32_t uniqueID;
    int32_t params;
};

const Bundle kBundles[] = {
    {OVERDRIVE_BUNDLE, 0x4F564452, 8},
    {PHASER_BUNDLE, 0x5753506E, 8},
    {TWINDELAY_BUNDLE, 0x5457444C, 12},
};

void start(lumetra::ZovTestHost& host) {
    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(effSetBlockSize, 0, 512);
    host.dispatch(effMainsChanged, 0, 1);
}

// Runs n frames of a two-tone test signal in blocks of 512.
void run(lumetra::ZovTestHost& host, std::vector<float>& left, std::vector<float>& right, bool accumulate) {
    const int n = int(left.size());
    std::vector<float> inL(n), inR(n);
    for (int i = 0; i < n; ++i) {
        inL[i] = float(0.4 * std::sin(2 * M_PI * 220.0 * i / 44100));
        inR[i] = float(0.3 * std::sin(2 * M_PI * 550.0 * i / 44100));
    }
    for (int i = 0; i < n; i += 512) {
        float* in[2] = {inL.data() + i, inR.data() + i};
        float* out[2] = {left.data() + i, right.data() + i};
        if (accumulate)
            host.process(in, out, std::min(512, n - i));
        else
            host.processReplacing(in, out, std::min(512, n - i));
    }
}

TEST(EffectBundles, AllThreeLoadTogetherAndProcess) {
    lumetra::ZovTestHost hosts[3];
    for (int b = 0; b < 3; ++b) {
        std::string error;
        ASSERT_TRUE(hosts[b].load(kBundles[b].path, &error)) << error;
        EXPECT_EQ(hosts[b].effect()->uniqueID, kBundles[b].uniqueID);
        EXPECT_EQ(hosts[b].effect()->numParams, kBundles[b].params);
        EXPECT_EQ(hosts[b].dispatch(effGetPlugCategory), 1);
        char vendor[kZovMaxVendorStrLen] = {};
        hosts[b].dispatch(effGetVendorString, 0, 0, vendor);
        EXPECT_STREQ(vendor, "Valdren Digital Audio");
        start(hosts[b]);
    }
    // Interleaved, as a host running three inserts would.
    const int n = 44100;
    std::vector<float> replaced[3][2], added[3][2];
    for (int b = 0; b < 3; ++b) {
        for (int c = 0; c < 2; ++c) {
            replaced[b][c].assign(n, 7.0f);
            added[b][c].assign(n, 0.5f);
        }
        run(hosts[b], replaced[b][0], replaced[b][1], false);
    }
    // A second effect of each kind, accumulating, from the same state.
    lumetra::ZovTestHost second[3];
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(second[b].load(kBundles[b].path));
        start(second[b]);
        run(second[b], added[b][0], added[b][1], true);
    }
    for (int b = 0; b < 3; ++b) {
        double change = 0;
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(added[b][0][i], replaced[b][0][i] + 0.5f, 1e-5) << b << " " << i;
            ASSERT_NEAR(added[b][1][i], replaced[b][1][i] + 0.5f, 1e-5) << b << " " << i;
            ASSERT_TRUE(std::isfinite(replaced[b][0][i]));
            change = std::max(change, std::fabs(replaced[b][0][i] - 0.4 * std::sin(2 * M_PI * 220.0 * i / 44100)));
        }
        EXPECT_GT(change, 0.05) << kBundles[b].path;  // each effect audibly changes the signal
    }
    for (auto& host : hosts) EXPECT_EQ(host.dispatch(effClose), 1);
}

// One sample that is not finite (a NaN, an infinity) may spoil the block it arrives in, but no
// state of any effect may keep it: every block after it is finite again, over several of the
// twin-tap delay's echo periods too. The bad sample sits on one channel, then on both.
TEST(EffectBundles, ANonFiniteInputSampleSpoilsOnlyItsOwnBlock) {
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
    const int n = 44100, block = 512, at = 100;
    for (const Bundle& b : kBundles) {
        for (float value : bad) {
            for (int channels = 1; channels <= 2; ++channels) {
                lumetra::ZovTestHost host;
                ASSERT_TRUE(host.load(b.path)) << b.path;
                start(host);
                std::vector<float> inL(n), inR(n), left(n), right(n);
                for (int i = 0; i < n; ++i) {
                    inL[i] = float(0.4 * std::sin(2 * M_PI * 220.0 * i / 44100));
                    inR[i] = float(0.3 * std::sin(2 * M_PI * 550.0 * i / 44100));
                }
                inL[at] = value;
                if (channels == 2) inR[at] = value;
                for (int i = 0; i < n; i += block) {
                    float* in[2] = {inL.data() + i, inR.data() + i};
                    float* out[2] = {left.data() + i, right.data() + i};
                    host.processReplacing(in, out, std::min(block, n - i));
                }
                int spoilt = -1;
                for (int i = block; i < n && spoilt < 0; ++i)
                    if (!std::isfinite(left[i]) || !std::isfinite(right[i])) spoilt = i;
                EXPECT_EQ(spoilt, -1) << b.path << " " << value << " on " << channels << " channel(s)";
            }
        }
    }
}

TEST(EffectBundles, OnlyTheTwinDelayAnswersTheSpeakerQueries) {
    for (int b = 0; b < 3; ++b) {
        lumetra::ZovTestHost host;
        ASSERT_TRUE(host.load(kBundles[b].path));
        const bool twin = b == 2;
        EXPECT_EQ(host.dispatch(effSetTotalSampleToProcess, 0, 4096), twin ? 4096 : 0) << b;
    }
}

// The editors as a host opens them from the bundles: sized by their artwork, drawn, driven by
// the mouse, closed and opened again.
TEST(EffectBundles, PhaserAndTwinDelayEditorsOpenFromTheirBundles) {
    const struct { const char* path; int16_t width, height; } editors[] = {
        {PHASER_BUNDLE, 301, 198},
        {TWINDELAY_BUNDLE, 317, 198},
    };
    // The editors draw text through the process's fontconfig, which keeps state until exit;
    // this program holds it too, so it outlives the unloaded bundles and the leak check knows it.
    lumetra::raster::fontInfo(lumetra::raster::FontSpec{lumetra::raster::fontNumber("Andale Mono"), 9, 0});
    for (const auto& e : editors) {
        lumetra::ZovTestHost host;
        ASSERT_TRUE(host.load(e.path)) << e.path;
        start(host);
        EXPECT_TRUE(host.effect()->flags & effFlagsHasEditor);
        ERect* rect = nullptr;
        ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right - rect->left, e.width) << e.path;
        EXPECT_EQ(rect->bottom - rect->top, e.height) << e.path;
        lumetra::HeadlessSurface surface(e.width, e.height);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, surface.parent()), 1) << e.path;
            host.dispatch(effEditDraw);
            // The artwork's panel is drawn (the surface starts out transparent black).
            EXPECT_NE(surface.pixel(3, 120) & 0xFF, 0u) << e.path;
            EXPECT_NE(surface.pixel(3, 120), 0x000000FFu) << e.path;
            // Both editors have the feedback knob bottom left: turned from 12 to 3 o'clock.
            host.setParameter(0, 0.5f);
            host.calls.clear();
            const float before = host.getParameter(0);
            surface.setInput({34, 162, kZovButtonLeft, 0});
            surface.queueInput({44, 166, kZovButtonLeft, 0});
            surface.queueInput({48, 176, kZovButtonLeft, 0});
            surface.queueInput({48, 176, 0, 0});
            host.dispatch(effEditMouse, 34, 162);
            EXPECT_GT(host.getParameter(0), before + 0.1f) << e.path;
            const auto begins = host.callsOf(audioMasterBeginEdit);
            ASSERT_EQ(begins.size(), 1u) << e.path;
            EXPECT_EQ(begins[0].index, 0) << e.path;
            EXPECT_EQ(host.callsOf(audioMasterEndEdit).size(), 1u) << e.path;
            EXPECT_FALSE(host.callsOf(audioMasterAutomate).empty()) << e.path;
            host.dispatch(effEditIdle);
            host.dispatch(effEditClose);
        }
        EXPECT_EQ(host.dispatch(effClose), 1);
    }
}

}}  // namespace
