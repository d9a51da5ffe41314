#pragma once
// The file previewer's tests on the real root graph: the start-up registrations (the file
// format handlers), sox, a temporary folder, a clip over a file, blocks run once the reader
// thread has them queued, and the check of what reached the master against sox's decoding.
#include "audio/clips/PAudioClip.h"
#include "devices/audio/tests/SoxTools.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "zovhost/player/AFileRenderer.h"
#include "zovhost/player/PAudioFilePreviewer.h"
#include "zovhost/player/tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumetra::testing {

template <class T>
using Ref = FReleasedPtr<T>;

class FilePreviewer : public PlayerFixture {
protected:
    PAudioClip* clipOf(const std::string& path)
    {
        auto* where = new FNPath(path.c_str(), kPathFile);
        auto* clip = new PAudioClip(where);
        where->release();
        return clip;
    }
    // Runs blocks, each once the reader thread has it queued.
    void play(PAudioFilePreviewer& p, int32_t blocks)
    {
        for (int32_t i = 0; i < blocks; ++i) {
            ASSERT_TRUE(p.getRenderer()->waitForQueued(kBlock));
            runBlocks(1);
        }
    }
    // The master's channel c from frame `from` equals `source` (interleaved, `channels`
    // wide, side `side`) looped, times gain.
    static void expectLooped(const std::vector<float>& got, const std::vector<float>& source, int32_t channels,
                             int32_t side, float gain, size_t from = 0)
    {
        const size_t frames = source.size() / size_t(channels);
        ASSERT_GT(frames, 0u);
        size_t bad = 0;
        for (size_t k = 0; k < got.size() && bad < 5; ++k) {
            // The reader scales 16-bit samples by 1/32768, as sox does.
            const double want = double(source[((from + k) % frames) * size_t(channels) + size_t(side)]) * gain;
            if (std::abs(double(got[k]) - want) > 1e-6) {
                ADD_FAILURE() << "frame " << k << " side " << side << ": " << got[k] << " != " << want;
                ++bad;
            }
        }
    }
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The file format handlers register at start-up.
        static const bool started = FInitializer::runAll();
        ASSERT_TRUE(started);
        if (!haveSox())
            GTEST_SKIP() << "sox is not installed";
    }
    TempFolder folder;
};

} // namespace lumetra::testing
