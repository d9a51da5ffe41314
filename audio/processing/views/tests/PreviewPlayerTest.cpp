// Previews play through the engine's stream player once the program's tables ran.
#include "audio/processing/PAudioProcess.h"
#include "foundation/object/FAutoRelease.h"
#include "zovhost/player/ZOVAudioStreamPlayer.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(PreviewPlayerTest, ThePreviewPlayerIsTheEnginesStreamPlayer)
{
    for (const auto& [rate, channels] : {std::pair{44100, 2}, std::pair{96000, 1}}) {
        FReleasedPtr<AudioStream> player(PAudioProcess::makePlayer(rate, channels));
        auto* engine = dynamic_cast<ZOVAudioStreamPlayer*>(player.get());
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->getSampleRate(), double(rate));
        EXPECT_EQ(engine->getNumChannels(), channels);
    }
}

}} // namespace
} // namespace lumetra
