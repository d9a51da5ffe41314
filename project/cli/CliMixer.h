#pragma once
// set-mixer: a track's channel strip (volume, pan, mute, solo, send levels and switches) or
// the master (volume, the send effects' return levels and switches), set as a user sets
// them in the mixer and saved with the project; and the strip settings `info` prints.

#include <cstdint>
#include <string>

namespace lumetra {
class MRoot;
class ZOVChannel;
} // namespace lumetra

namespace lumetra::cli {

class CliSession;
struct CliOptions;

// One setting of the command line, in the order given.
struct MixerSetting {
    enum class What { volume, pan, mute, solo, send, sendOn };
    What what = What::volume;
    int32_t send = 0;  // the send, from 1
    double value = 0.0; // dB (-infinity is silence), or the pan from -1 to 1
    bool on = false;
};

// The sends of a strip and the send effect slots of the master.
inline constexpr int32_t kMixerSends = 4;
// The loudest a fader goes, in dB; a channel's send goes no louder than its signal.
inline constexpr double kMaxFaderDb = 6.0;
inline constexpr double kMaxSendDb = 0.0;

// The setting an option of set-mixer gives: "--volume DB", "--pan P", "--mute on|off",
// "--solo on|off", "--send K:DB", "--send-on K on|off" (its value "K on|off"); DB is a decimal
// number or "-inf". False with the reason for a malformed value or one out of its range.
bool parseMixerSetting(const std::string& option, const std::string& value, MixerSetting& out, std::string& error);

int commandSetMixer(const CliOptions& options, CliSession& session);

// The mixer channel of track N (from 1), none when the track has none.
ZOVChannel* trackStrip(MRoot* root, int32_t number);

// The settings of a strip and of the master as `info` prints them: a text after "Mixer: "
// and the fields of a JSON object; `changed` when they differ from a new project's.
struct StripDescription {
    std::string text;
    std::string json;
    bool changed = false;
};
StripDescription describeStrip(const ZOVChannel& strip);
StripDescription describeMaster();

} // namespace lumetra::cli
