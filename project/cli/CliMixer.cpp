/*
 * Turns textual mixer settings into changes on a track's channel strip or on the master, and
 * reports the resulting state as text and as JSON. parseMixerSetting checks a single option and
 * fills a MixerSetting; commandSetMixer later takes the collected settings, opens the project,
 * applies them in order, saves and prints a description. The small helpers convert between
 * decibels or pan positions and the integers the controls hold. Track sends use a linear scale,
 * while volume, master gain and the master's send returns use the fader's law, so each needs its
 * own conversion. Minus infinity stands for silence throughout.
 */
#include "project/cli/CliMixer.h"

#include "devices/audio/VolumeTable.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "project/cli/CliProject.h"
#include "project/document/PAddTracks.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace lumetra::cli {

namespace {

constexpr double kSilence = -std::numeric_limits<double>::infinity();
// A send level is linear: 32767 is 0 dB.
constexpr double kSendUnity = 32767.0;
// The pan positions: 0 hard left, 16383 the centre, 32767 hard right.
constexpr double kPanCentre = 16383.0;

// Returns false so that a parser can set its message and leave in one return statement.
bool fail(std::string& error, std::string text)
{
    error = std::move(text);
    return false;
}

// Minus infinity compares below every limit, so the callers' upper-bound checks let "-inf"
// through.
bool parseDb(const std::string& text, double& value)
{
    if (text == "-inf") {
        value = kSilence;
        return true;
    }
    return parseDecimal(text, value);
}

bool parseSwitch(const std::string& text, bool& on)
{
    if (text != "on" && text != "off")
        return false;
    on = text == "on";
    return true;
}

// Sends are counted from 1 in the text and kept that way; commandSetMixer subtracts 1 for the
// array index. The result stays untouched when the text is refused.
bool parseSend(const std::string& text, int32_t& send)
{
    int64_t whole = 0;
    if (!parseWholeNumber(text, whole) || whole < 1 || whole > kMixerSends)
        return false;
    send = int32_t(whole);
    return true;
}

std::string dbText(double db)
{
    if (!std::isfinite(db))
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", db + 0.0); // never "-0.00"
    return text;
}

// JSON has no infinity, so silence is written as null.
std::string dbJson(double db) { return std::isfinite(db) ? dbText(db) : std::string("null"); }

// Position 0 or a zero gain gives silence instead of reaching the logarithm. A gain of 0.5 reads
// as about -6.02 dB.
double faderDb(int32_t position)
{
    const float gain = position > 0 ? faderToGain(position) : 0.0f;
    return gain > 0.0f ? 20.0 * std::log10(double(gain)) : kSilence;
}

double sendDb(int32_t level) { return level > 0 ? 20.0 * std::log10(double(level) / kSendUnity) : kSilence; }

// The centre is not the exact middle: 16383 steps lie to its left and 16384 to its right. Each
// half is scaled by its own length so that the ends give exactly -1 and 1; position 24575 gives
// 8192 / 16384 = 0.5.
double panOf(int32_t position)
{
    const double p = position <= kPanCentre ? (double(position) - kPanCentre) / kPanCentre
                                            : (double(position) - kPanCentre) / (32767.0 - kPanCentre);
    return std::round(p * 1000.0) / 1000.0;
}

// The inverse of panOf, for a pan already checked to lie in -1 to 1. A pan of -0.5 gives 8191.5,
// which rounds to 8192, and panOf rounds that back to -0.5.
int32_t panPosition(double pan)
{
    return int32_t(std::lround(pan <= 0.0 ? kPanCentre * (1.0 + pan) : kPanCentre + pan * (32767.0 - kPanCentre)));
}

// A fader takes the dB as typed into a volume field: the nearest position of the fader's law.
void setFader(UValue& fader, double db)
{
    // Silence has no decimal text to type, so it goes straight to position 0, which faderDb reads
    // back as silence.
    if (!std::isfinite(db)) {
        fader.changeValue(0);
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", db);
    ZOVVolumeValue typed;
    typed.setString(text);
    fader.changeValue(typed.getValue());
}

std::string onOff(bool on) { return on ? "on" : "off"; }
std::string trueFalse(bool on) { return on ? "true" : "false"; }

} // namespace

// Null covers a number out of range, a track without a track object and a device that is not a
// channel. commandSetMixer checks the range itself first, to give the two failures different
// messages.
ZOVChannel* trackStrip(MRoot* root, int32_t number)
{
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    if (number < 1 || size_t(number) > tracks.size())
        return nullptr;
    MTrack* track = tracks[size_t(number - 1)]->getTrack();
    return track ? dynamic_cast<ZOVChannel*>(track->getDevice()) : nullptr;
}

// The result is reset first, so nothing carries over from an earlier call. After a refusal it may
// be partly filled; use it only when true is returned.
bool parseMixerSetting(const std::string& option, const std::string& value, MixerSetting& out, std::string& error)
{
    out = MixerSetting{};
    if (option == "--volume") {
        out.what = MixerSetting::What::volume;
        if (!parseDb(value, out.value) || out.value > kMaxFaderDb)
            return fail(error, "--volume takes a level in dB up to +6 or \"-inf\", not \"" + value + "\"");
        return true;
    }
    if (option == "--pan") {
        out.what = MixerSetting::What::pan;
        if (!parseDecimal(value, out.value) || out.value < -1.0 || out.value > 1.0)
            return fail(error, "--pan takes a position from -1 (left) to 1 (right), not \"" + value + "\"");
        return true;
    }
    if (option == "--mute" || option == "--solo") {
        out.what = option == "--mute" ? MixerSetting::What::mute : MixerSetting::What::solo;
        if (!parseSwitch(value, out.on))
            return fail(error, option + " takes on or off, not \"" + value + "\"");
        return true;
    }
    if (option == "--send") {
        out.what = MixerSetting::What::send;
        // Splits at the first colon: "2:-6" gives send 2 at -6 dB.
        const size_t colon = value.find(':');
        if (colon == std::string::npos || !parseSend(value.substr(0, colon), out.send) ||
            !parseDb(value.substr(colon + 1), out.value) || out.value > kMaxFaderDb)
            return fail(error, "--send takes SEND:DB with SEND from 1 to 4 and DB up to +6 or \"-inf\", not \"" + value +
                                   "\"");
        return true;
    }
    if (option == "--send-on") {
        out.what = MixerSetting::What::sendOn;
        // Number and switch arrive in a single value, such as "3 on". Exactly one space may
        // separate them, since the rest must equal "on" or "off".
        const size_t space = value.find(' ');
        if (space == std::string::npos || !parseSend(value.substr(0, space), out.send) ||
            !parseSwitch(value.substr(space + 1), out.on))
            return fail(error, "--send-on takes SEND on|off with SEND from 1 to 4, not \"" + value + "\"");
        return true;
    }
    return fail(error, "set-mixer takes no option \"" + option + "\"");
}

int commandSetMixer(const CliOptions& options, CliSession& session)
{
    // The two sides are equal when both targets are given or neither is, so one test refuses both
    // cases.
    if (options.master == options.track.has_value())
        return failWith(kExitUsage, "set-mixer needs either --track N or --master");
    if (options.mixer.empty())
        return failWith(kExitUsage, "set-mixer needs a setting (--volume, --pan, --mute, --solo, --send, --send-on)");
    // Settings are checked against the target before the project is opened. Refusing pan, mute and
    // solo for the master here is also what lets the later switch use the strip without a null
    // test.
    for (const MixerSetting& s : options.mixer) {
        using W = MixerSetting::What;
        if (options.master && (s.what == W::pan || s.what == W::mute || s.what == W::solo))
            return failWith(kExitUsage, "the master takes --volume, --send and --send-on");
        // A channel's send is at most its own level; the master's return fader goes to +6 dB.
        if (!options.master && s.what == W::send && s.value > kMaxSendDb)
            return failWith(kExitUsage, "a track's send level is at most 0 dB, not " + dbText(s.value) + " dB");
    }
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    if (!mixer)
        return failWith(kExitRefused, "the studio has no mixer");
    ZOVChannel* strip = nullptr;
    if (options.track) {
        const size_t count = PAddTracks::listTracks(project.root()).size();
        if (*options.track < 1 || size_t(*options.track) > count)
            return failWith(kExitRefused, "there is no track " + std::to_string(*options.track) + "; the project has " +
                                              std::to_string(count) + " tracks");
        strip = trackStrip(project.root(), *options.track);
        if (!strip)
            return failWith(kExitRefused, "track " + std::to_string(*options.track) + " has no mixer channel");
    }
    // Each value changes as the strip's control would change it, so the engine follows.
    for (const MixerSetting& s : options.mixer) {
        // Meaningful only for the two send cases, where parseSend has kept the number within 1 to
        // kMixerSends.
        const size_t k = size_t(s.send - 1);
        switch (s.what) {
        case MixerSetting::What::volume:
            setFader(strip ? static_cast<UValue&>(strip->volume_) : mixer->masterGain_, s.value);
            break;
        case MixerSetting::What::pan:
            strip->pan_.changeValue(panPosition(s.value));
            break;
        case MixerSetting::What::mute:
            strip->mute_.changeValue(s.on ? 1 : 0);
            break;
        case MixerSetting::What::solo:
            strip->solo_.changeValue(s.on ? 1 : 0);
            break;
        case MixerSetting::What::send:
            // A track's send converts decibels to a linear level: -6 dB gives 32767 * 0.5012,
            // rounded to 16422. The master's return is a fader and goes through setFader instead.
            if (strip)
                strip->sends_[k].level.changeValue(
                    std::isfinite(s.value) ? int32_t(std::lround(kSendUnity * std::pow(10.0, s.value / 20.0))) : 0);
            else
                setFader(mixer->sendLevels_[k], s.value);
            break;
        case MixerSetting::What::sendOn:
            (strip ? strip->sends_[k].on : mixer->sendEnables_[k]).changeValue(s.on ? 1 : 0);
            break;
        }
    }
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    const std::string who = strip ? "Track " + std::to_string(*options.track) : std::string("Master");
    // The values are read back from the controls, so the output shows what the integer positions
    // really hold, not the numbers typed.
    const StripDescription now = strip ? describeStrip(*strip) : describeMaster();
    printText(options, who + ": " + now.text);
    printJson(options, "{\"mixer\":{" +
                           (strip ? "\"track\":" + std::to_string(*options.track) : std::string("\"master\":true")) +
                           "," + now.json + "}}");
    return kExitDone;
}

// The changed flag means that the strip differs from its defaults, not that this run altered it.
// The JSON is a list of members without outer braces; commandSetMixer wraps them.
StripDescription describeStrip(const ZOVChannel& strip)
{
    StripDescription d;
    const double volume = faderDb(strip.volume_.getValue());
    const double pan = panOf(strip.pan_.getValue());
    char panText[16];
    std::snprintf(panText, sizeof panText, "%.3f", pan + 0.0);
    const bool mute = strip.mute_.getValue() != 0, solo = strip.solo_.getValue() != 0;
    d.text = "volume " + dbText(volume) + " dB, pan " + panText + ", mute " + onOff(mute) + ", solo " + onOff(solo);
    d.changed = strip.volume_.getValue() != ZOVChannel::kDefaultVolume || strip.pan_.getValue() != ZOVChannel::kCentrePan ||
                mute || solo;
    d.json = "\"volume\":" + dbJson(volume) + ",\"pan\":" + panText + ",\"mute\":" + trueFalse(mute) +
             ",\"solo\":" + trueFalse(solo) + ",\"sends\":[";
    for (int32_t k = 0; k < kMixerSends; ++k) {
        const ZOVChannel::Send& send = strip.sends_[size_t(k)];
        const double level = sendDb(send.level.getValue());
        const bool on = send.on.getValue() != 0;
        d.text += ", send " + std::to_string(k + 1) + " " + dbText(level) + " dB " + onOff(on);
        // A send switched on counts as a difference even at level 0.
        d.changed = d.changed || on || send.level.getValue() != 0;
        d.json += std::string(k ? "," : "") + "{\"send\":" + std::to_string(k + 1) + ",\"level\":" + dbJson(level) +
                  ",\"on\":" + trueFalse(on) + "}";
    }
    d.json += "]";
    return d;
}

// Without a mixer the description stays as default-constructed.
StripDescription describeMaster()
{
    StripDescription d;
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    if (!mixer)
        return d;
    const double volume = faderDb(mixer->masterGain_.getValue());
    d.text = "volume " + dbText(volume) + " dB";
    d.changed = mixer->masterGain_.getValue() != ZOVMixerDevice::kUnity;
    d.json = "\"volume\":" + dbJson(volume) + ",\"sends\":[";
    for (int32_t k = 0; k < kMixerSends; ++k) {
        // Read with faderDb, not sendDb as for a track, to match how setFader stored it.
        const double level = faderDb(mixer->sendLevels_[size_t(k)].getValue());
        const bool on = mixer->sendEnables_[size_t(k)].getValue() != 0;
        d.text += ", send " + std::to_string(k + 1) + " return " + dbText(level) + " dB " + onOff(on);
        d.changed = d.changed || on || mixer->sendLevels_[size_t(k)].getValue() != 0;
        d.json += std::string(k ? "," : "") + "{\"send\":" + std::to_string(k + 1) + ",\"level\":" + dbJson(level) +
                  ",\"on\":" + trueFalse(on) + "}";
    }
    d.json += "]";
    return d;
}

} // namespace lumetra::cli
