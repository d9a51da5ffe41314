// AC-3 files through AudioFile, AC3FileHandler and the liba52 decoder module
// against another program's decoder: the same length, and per channel (matched
// by name) a difference far below the signal, in every layout; seeking, the
// skip alert and a missing decoder. Skips when the tools or the module are
// missing.
#include "audio/files/codecs/AC3Decoder.h"
#include "audio/files/codecs/AC3FileHandler.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/codecs/tests/ToolSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

const std::string kFixtures = LUMETRA_AC3_FIXTURES;

std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool haveDecoder()
{
    return AC3Decoder::create() != nullptr;
}

struct Decoded {
    int32_t channels = 0;
    std::vector<std::string> names;
    std::vector<int16_t> samples;
};

// Opens the file and reads it through in blocks of `block` frames.
bool decode(const std::string& path, Decoded& out, int64_t block = 1000)
{
    Held<AudioFile> file(oggFileAt(path));
    // The extension chooses the handler; the other handlers' probes do not take
    // it first.
    EXPECT_TRUE(file->getHandler() && file->getHandler()->isA("AC3FileHandler")) << path;
    if (!file->openInMode(kAudioOpenRead))
        return false;
    AudioFileHandler* handler = file->getHandler();
    out.channels = file->getNumChannels();
    for (int32_t c = 0; c < out.channels; ++c) {
        CmStr name;
        handler->getChannelName(c, name);
        out.names.emplace_back(name.text());
    }
    std::vector<int16_t> buffer(size_t(block * out.channels));
    int64_t got = 0;
    while ((got = handler->readFrames(block, buffer.data())) > 0)
        out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + got * out.channels);
    file->close();
    return got == 0;
}

// The interleaved position of our channel in the other decoder's output, which
// orders channels by speaker: L R C LFE S Ls Rs (a dual-mono stream in its own
// order).
std::vector<int32_t> theirOrder(const std::vector<std::string>& names)
{
    static const std::map<std::string, int32_t> rank{{"L", 0},  {"R", 1},  {"C", 2},   {"LFE", 3}, {"S", 4},
                                                     {"Ls", 5}, {"Rs", 6}, {"Ch1", 0}, {"Ch2", 1}};
    std::vector<int32_t> order(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        int32_t index = 0;
        for (const std::string& other : names)
            index += rank.at(other) < rank.at(names[i]) ? 1 : 0;
        order[i] = index;
    }
    return order;
}

struct Margin {
    double belowSignal = 0.0; // dB under the channel's RMS
    double belowFullScale = 0.0;
};

// Per channel, the difference's level below the channel's RMS and below full
// scale in dB.
std::vector<Margin> marginsDb(const Decoded& ours, const std::string& theirs)
{
    const std::vector<int32_t> order = theirOrder(ours.names);
    const size_t frames = ours.samples.size() / size_t(ours.channels);
    std::vector<Margin> margins;
    for (int32_t c = 0; c < ours.channels; ++c) {
        double signal = 0.0, error = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            int16_t other = 0;
            std::memcpy(&other, theirs.data() + (i * size_t(ours.channels) + size_t(order[size_t(c)])) * 2, 2);
            const double a = ours.samples[i * size_t(ours.channels) + size_t(c)];
            signal += a * a;
            error += (a - other) * (a - other);
        }
        if (error == 0.0)
            margins.push_back({200.0, 200.0});
        else
            margins.push_back(
                {10.0 * std::log10(signal / error), 10.0 * std::log10(double(frames) * 32768.0 * 32768.0 / error)});
    }
    return margins;
}

// The power per third-octave band (centres 50 Hz to 12.5 kHz) of one channel of interleaved
// samples, averaged over Hann-windowed blocks of 8192, in dB.
std::vector<double> thirdOctaveLevels(const std::vector<int16_t>& samples, int32_t channels, int32_t channel,
                                      double rate)
{
    constexpr size_t n = 8192;
    const size_t frames = samples.size() / size_t(channels);
    std::vector<double> power(n / 2, 0.0);
    std::vector<std::complex<double>> x(n);
    int32_t blocks = 0;
    for (size_t start = 0; start + n <= frames; start += n / 2, ++blocks) {
        for (size_t i = 0; i < n; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
            x[i] = window * samples[(start + i) * size_t(channels) + size_t(channel)] / 32768.0;
        }
        // In place, radix 2.
        for (size_t i = 1, j = 0; i < n; ++i) {
            size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(x[i], x[j]);
        }
        for (size_t length = 2; length <= n; length <<= 1) {
            const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / double(length));
            for (size_t i = 0; i < n; i += length) {
                std::complex<double> w = 1.0;
                for (size_t k = 0; k < length / 2; ++k, w *= step) {
                    const std::complex<double> a = x[i + k], b = x[i + k + length / 2] * w;
                    x[i + k] = a + b;
                    x[i + k + length / 2] = a - b;
                }
            }
        }
        for (size_t k = 0; k < n / 2; ++k)
            power[k] += std::norm(x[k]);
    }
    std::vector<double> levels;
    for (int32_t band = -13; band <= 11; ++band) {
        const double centre = 1000.0 * std::pow(2.0, band / 3.0);
        const auto low = size_t(centre * std::pow(2.0, -1.0 / 6.0) * n / rate);
        const auto high = size_t(centre * std::pow(2.0, 1.0 / 6.0) * n / rate);
        double sum = 1e-30;
        for (size_t k = low; k <= high && k < n / 2; ++k)
            sum += power[k];
        levels.push_back(10.0 * std::log10(sum / std::max(blocks, 1)));
    }
    return levels;
}

// Every channel but the LFE (120 Hz wide: its bands above hold nothing) within 1 dB of the
// other decoder's in every third-octave band.
void expectSameSpectrum(const Decoded& ours, const std::string& theirBytes, double rate, const std::string& what)
{
    ASSERT_EQ(theirBytes.size(), ours.samples.size() * 2) << what;
    std::vector<int16_t> other(ours.samples.size());
    std::memcpy(other.data(), theirBytes.data(), theirBytes.size());
    const std::vector<int32_t> order = theirOrder(ours.names);
    for (int32_t channel = 0; channel < ours.channels; ++channel) {
        if (ours.names[size_t(channel)] == "LFE")
            continue;
        const std::vector<double> mine = thirdOctaveLevels(ours.samples, ours.channels, channel, rate);
        const std::vector<double> peer = thirdOctaveLevels(other, ours.channels, order[size_t(channel)], rate);
        for (size_t band = 0; band < mine.size(); ++band)
            EXPECT_NEAR(mine[band], peer[band], 1.0) << what << ", channel " << ours.names[size_t(channel)]
                                                     << ", band " << 1000.0 * std::pow(2.0, (int32_t(band) - 13) / 3.0)
                                                     << " Hz";
    }
}

class AC3FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        if (!haveTools({"ffmpeg", "ffprobe"}) || !haveDecoder())
            GTEST_SKIP() << "ffmpeg, ffprobe or the AC-3 decoder module is missing";
    }
    void TearDown() override
    {
        AC3FileHandler::setSpeakerArrangement({});
        AC3Decoder::setFactory(nullptr);
        dialogs::setAlertBackend(nullptr);
    }
    std::string theirs(const std::string& path)
    {
        return output("ffmpeg -v error -drc_scale 0 -f ac3 -i '" + path + "' -f s16le -");
    }
    // A stream with its own tone per channel (LFE low), so that a swapped channel
    // shows.
    std::string tones(const std::string& layout, int32_t rate, const std::string& bitRate, double seconds = 0.5)
    {
        static const char* const pitches[] = {"330", "440", "550", "60", "770", "880"};
        int32_t channels = std::stoi(output("ffprobe -v error -f lavfi -i 'anullsrc=cl=" + layout +
                                            "' -show_entries stream=channels -of csv=p=0"));
        std::string expr;
        for (int32_t c = 0; c < channels; ++c)
            expr += std::string(c ? "|" : "") + "0.4*sin(2*PI*" + pitches[c] + "*t)";
        const std::string path = folder_ / (layout + "-" + std::to_string(rate) + ".ac3");
        const std::string command = "ffmpeg -v error -y -f lavfi -i 'aevalsrc=" + expr + ":s=" + std::to_string(rate) +
                                    ":d=" + std::to_string(seconds) + ":c=" + layout + "' -c:a ac3 -b:a " + bitRate +
                                    " -f ac3 '" + path + "'";
        bool ok = false;
        output(command, &ok);
        EXPECT_TRUE(ok) << command;
        return path;
    }
    TempFolder folder_;
};

// Both decoders fill zero-bit mantissas with noise from generators of their own, so
// the difference is those noises: 60 dB or more under the signal, and in a silent
// channel 80 dB under full scale.
void expectAlike(const Decoded& ours, const std::string& theirs, const std::string& what, double belowSignal = 60.0)
{
    ASSERT_FALSE(theirs.empty()) << what;
    ASSERT_EQ(ours.samples.size() * 2, theirs.size()) << what;
    const std::vector<Margin> margins = marginsDb(ours, theirs);
    for (size_t c = 0; c < margins.size(); ++c) {
        if (std::isfinite(margins[c].belowSignal))
            EXPECT_GE(margins[c].belowSignal, belowSignal) << what << " channel " << ours.names[c];
        else
            EXPECT_GE(margins[c].belowFullScale, 80.0) << what << " silent channel " << ours.names[c];
    }
}

TEST_F(AC3FileTest, EveryCheckedInStreamDecodesLikeTheOtherDecoder)
{
    for (const char* name :
         {"mono48", "stereo441", "stereo441-swab", "c3032", "quad48", "five48", "five1_48", "two1_441"}) {
        const std::string path = kFixtures + "/" + name + ".ac3";
        Decoded ours;
        ASSERT_TRUE(decode(path, ours)) << name;
        // The other decoder takes the standard word order only.
        std::string reference = path;
        if (std::string(name).find("swab") != std::string::npos) {
            std::vector<uint8_t> bytes = bytesOf(path);
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                std::swap(bytes[i], bytes[i + 1]);
            reference = folder_ / "unswapped.ac3";
            writeBytes(reference, bytes);
        }
        // At a bit rate too low for its channels (32 kbit/s for three) most mantissas get
        // no bits: two noises apart, only their spectra can agree.
        if (std::string(name) == "c3032")
            expectSameSpectrum(ours, theirs(reference), 32000.0, name);
        else
            expectAlike(ours, theirs(reference), name);
    }
}

TEST_F(AC3FileTest, EachChannelKeepsItsOwnToneInEveryMode)
{
    struct Case {
        const char* layout;
        int32_t rate;
        const char* bitRate;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"mono", 48000, "96k", {"C"}},
        {"stereo", 44100, "192k", {"L", "R"}},
        {"3.0", 32000, "192k", {"L", "C", "R"}},
        {"2.1", 48000, "192k", {"L", "R", "LFE"}},
        {"3.1", 48000, "256k", {"L", "C", "R", "LFE"}},
        {"quad", 44100, "256k", {"L", "R", "Ls", "Rs"}},
        {"5.0", 48000, "384k", {"L", "C", "R", "Ls", "Rs"}},
        {"5.1", 48000, "448k", {"L", "C", "R", "Ls", "Rs", "LFE"}},
        {"5.1", 32000, "640k", {"L", "C", "R", "Ls", "Rs", "LFE"}},
    };
    for (const Case& c : cases) {
        const std::string path = tones(c.layout, c.rate, c.bitRate);
        Decoded ours;
        ASSERT_TRUE(decode(path, ours)) << c.layout;
        EXPECT_EQ(ours.names, c.names) << c.layout;
        expectAlike(ours, theirs(path), std::string(c.layout) + " " + std::to_string(c.rate));
    }
}

// Each frame behind a 16-byte time-code prefix (01 10, then BCD hours, minutes,
// seconds, frames), and each frame's words swapped: both decode to the plain
// stream's samples.
TEST_F(AC3FileTest, PrefixedAndSwappedLayoutsDecodeLikeThePlainStream)
{
    const std::string plain = tones("5.1", 48000, "448k");
    Decoded reference;
    ASSERT_TRUE(decode(plain, reference));
    const std::vector<uint8_t> bytes = bytesOf(plain);
    std::vector<uint8_t> prefixed, swapped = bytes;
    for (size_t at = 0; at < bytes.size(); at += 1792) {
        const uint8_t prefix[16] = {0x01, 0x10, 0x00, 0x01, 0x00, 0x23, 0x00, 0x45, 0x00, 0x12};
        prefixed.insert(prefixed.end(), prefix, prefix + 16);
        prefixed.insert(prefixed.end(), bytes.begin() + long(at),
                        bytes.begin() + long(std::min(at + 1792, bytes.size())));
    }
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    writeBytes(folder_ / "prefixed.ac3", prefixed);
    writeBytes(folder_ / "swapped.ac3", swapped);
    for (const char* name : {"prefixed.ac3", "swapped.ac3"}) {
        Decoded ours;
        ASSERT_TRUE(decode(folder_ / name, ours)) << name;
        EXPECT_EQ(ours.names, reference.names) << name;
        EXPECT_EQ(ours.samples, reference.samples) << name;
    }
}

TEST_F(AC3FileTest, ASpeakerArrangementTakesEachSpeakersChannel)
{
    const std::string path = tones("5.1", 48000, "448k");
    Decoded plain;
    ASSERT_TRUE(decode(path, plain));
    AC3FileHandler::setSpeakerArrangement({AC3Speaker::FrontLeft, AC3Speaker::FrontRight, AC3Speaker::FrontCenter,
                                           AC3Speaker::Lfe, AC3Speaker::SurroundLeft, AC3Speaker::SurroundRight});
    Decoded mapped;
    ASSERT_TRUE(decode(path, mapped));
    EXPECT_EQ(mapped.names, (std::vector<std::string>{"L", "R", "C", "LFE", "Ls", "Rs"}));
    // Decoder order L C R Ls Rs LFE; output position p takes decoder channel
    // from[p].
    const int32_t from[6] = {0, 2, 1, 5, 3, 4};
    ASSERT_EQ(mapped.samples.size(), plain.samples.size());
    for (size_t i = 0; i < plain.samples.size() / 6; ++i)
        for (int32_t p = 0; p < 6; ++p)
            ASSERT_EQ(mapped.samples[i * 6 + size_t(p)], plain.samples[i * 6 + size_t(from[p])]) << i << " " << p;
}

// Reads `count` frames after a seek to `target` on a freshly opened file.
std::vector<int16_t> readAt(const std::string& path, int64_t target, int64_t count, int64_t& position)
{
    Held<AudioFile> file(oggFileAt(path));
    std::vector<int16_t> out;
    if (!file->openInMode(kAudioOpenRead))
        return out;
    AudioFileHandler* handler = file->getHandler();
    const int32_t channels = file->getNumChannels();
    // Some reading first, so that the seek leaves a decoder with state behind.
    std::vector<int16_t> warm(size_t(2000 * channels));
    handler->readFrames(2000, warm.data());
    position = handler->setPosition(target);
    out.resize(size_t(count * channels));
    const int64_t got = handler->readFrames(count, out.data());
    out.resize(size_t(std::max<int64_t>(got, 0) * channels));
    file->close();
    return out;
}

// The length announced is what a read delivers and what the other decoder makes, frame
// count times 1536, also at 44.1 kHz where every other frame is padded by two bytes.
TEST_F(AC3FileTest, TheLengthIsTheFramesTimes1536AtEveryRate)
{
    struct Case {
        const char* layout;
        int32_t rate;
        const char* bitRate;
        double seconds;
    };
    for (const Case& c : {Case{"stereo", 44100, "192k", 5.87}, Case{"5.1", 44100, "448k", 3.0},
                          Case{"mono", 44100, "96k", 1.0}, Case{"stereo", 48000, "192k", 2.0},
                          Case{"stereo", 32000, "96k", 1.5}}) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.rate) + " " + c.bitRate);
        const std::string path = tones(c.layout, c.rate, c.bitRate, c.seconds);
        Held<AudioFile> file(oggFileAt(path));
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        const int64_t announced = file->getLength();
        file->close();
        Decoded ours;
        ASSERT_TRUE(decode(path, ours));
        const int64_t delivered = int64_t(ours.samples.size()) / ours.channels;
        EXPECT_EQ(announced, delivered);
        EXPECT_EQ(delivered % 1536, 0);
        EXPECT_EQ(int64_t(theirs(path).size()) / (2 * ours.channels), delivered);
    }
}

// Zero-bit mantissas decode as the stream's dither flags ask: over pink noise and speech that
// the other program's encoder made, every channel's level in every third-octave band up to
// 12.5 kHz is within 1 dB of the other program's decode.
TEST_F(AC3FileTest, DitheredMantissasGiveTheOtherDecodersSpectrum)
{
    struct Case {
        const char* name;
        std::string source; // ffmpeg input options
        const char* bitRate;
    };
    // The mono source in each of the six channels, so that none is silent.
    const std::string kEverySpeaker = "'pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0'";
    std::vector<Case> cases = {
        {"pink noise, stereo 192k", "-f lavfi -i anoisesrc=color=pink:amplitude=0.3:r=48000:d=4 -ac 2", "192k"},
        {"pink noise, 5.1 448k", "-f lavfi -i anoisesrc=color=pink:amplitude=0.3:r=48000:d=4 -af " + kEverySpeaker,
         "448k"},
    };
    const std::string speech = folder_ / "speech.wav";
    if (std::system(("espeak-ng -w '" + speech +
                     "' 'Every channel keeps the level of the speech in every band of the spectrum, "
                     "from the lowest voice to the highest hiss.' >/dev/null 2>&1")
                        .c_str()) == 0)
        cases.push_back({"speech, 5.1 448k", "-i '" + speech + "' -ar 48000 -af " + kEverySpeaker, "448k"});
    else
        ADD_FAILURE() << "espeak-ng is not installed (scripts/bootstrap installs it)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ / "dither.ac3";
        bool ok = false;
        output("ffmpeg -v error -y " + c.source + " -c:a ac3 -b:a " + c.bitRate + " -f ac3 '" + path + "'", &ok);
        ASSERT_TRUE(ok);
        Decoded ours;
        ASSERT_TRUE(decode(path, ours));
        expectSameSpectrum(ours, theirs(path), 48000.0, c.name);
    }
}

TEST_F(AC3FileTest, ASeekDeliversTheSamplesOfAStraightRead)
{
    const std::string path = tones("stereo", 48000, "192k", 1.0);
    Decoded whole;
    ASSERT_TRUE(decode(path, whole));
    const int64_t frames = int64_t(whole.samples.size()) / 2;
    const int64_t lastFrameStart = (frames / 1536 - 1) * 1536;
    for (int64_t target : {int64_t(0), int64_t(1), int64_t(1535), int64_t(1536), int64_t(1537), int64_t(3071),
                           int64_t(3072), int64_t(3073), int64_t(2000), lastFrameStart, frames - 1}) {
        int64_t position = -2;
        const std::vector<int16_t> got = readAt(path, target, 500, position);
        EXPECT_EQ(position, target);
        const int64_t expected = std::min<int64_t>(500, frames - target);
        ASSERT_EQ(int64_t(got.size()), expected * 2) << target;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.samples.begin() + long(target * 2))) << target;
    }
    int64_t position = 0;
    readAt(path, frames + 1536, 10, position);
    EXPECT_EQ(position, -1);
}

// Frame 7's sync word broken: the alert names frame 7; Continue drops that
// frame's samples only, Cancel fails the read.
TEST_F(AC3FileTest, ABrokenFrameAsksOnceAndContinueSkipsIt)
{
    const std::string path = tones("stereo", 48000, "192k", 1.0);
    Decoded whole;
    ASSERT_TRUE(decode(path, whole));
    std::vector<uint8_t> bytes = bytesOf(path);
    const size_t frameBytes = 768;
    bytes[6 * frameBytes] = 0x00;
    writeBytes(folder_ / "broken.ac3", bytes);
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    alerts.press("Continue");
    Decoded skipped;
    ASSERT_TRUE(decode(folder_ / "broken.ac3", skipped));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "The Dolby frame 7 could not be decoded!\nDo you wish to ignore "
                                                   "this frame and continue importing?");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Continue", "Cancel"}));
    EXPECT_EQ(skipped.samples.size(), whole.samples.size() - 1536 * 2);
    // Up to the broken frame the samples are the same.
    EXPECT_TRUE(std::equal(skipped.samples.begin(), skipped.samples.begin() + 6 * 1536 * 2, whole.samples.begin()));

    alerts.clear();
    alerts.press("Cancel");
    Held<AudioFile> file(oggFileAt(folder_ / "broken.ac3"));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    std::vector<int16_t> buffer(20000 * 2);
    EXPECT_EQ(file->getHandler()->readFrames(20000, buffer.data()), -1);
    EXPECT_EQ(alerts.records().size(), 1u);
    file->close();
}

TEST_F(AC3FileTest, WithoutTheDecoderAReadFailsWithTheAlert)
{
    AC3Decoder::setFactory([] { return std::unique_ptr<AC3Decoder>(); });
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    Held<AudioFile> file(oggFileAt(kFixtures + "/stereo441.ac3"));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    std::vector<int16_t> buffer(100 * 2);
    EXPECT_EQ(file->getHandler()->readFrames(100, buffer.data()), -1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "In order to read a Dolby Digital file you need the "
                                                   "SorvaneDolbyDigitalDecoder plug-in!");
    file->close();
}

// A file of one frame opens; one byte short of it, it does not.
TEST_F(AC3FileTest, AShortFileOpensWhenItsFirstFrameIsWhole)
{
    const std::vector<uint8_t> bytes = bytesOf(kFixtures + "/five1_48.ac3");
    const size_t frame = 1792;
    struct Case {
        size_t bytes;
        bool opens;
        int64_t frames;
    };
    for (const Case& c : {Case{frame - 1, false, 0}, Case{frame, true, 1536}, Case{frame + 1, true, 1536}}) {
        const std::string path = folder_ / ("short" + std::to_string(c.bytes) + ".ac3");
        writeBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(c.bytes)));
        Decoded ours;
        EXPECT_EQ(decode(path, ours), c.opens) << c.bytes;
        EXPECT_EQ(int64_t(ours.samples.size()) / 6, c.frames) << c.bytes;
    }
}

}} // namespace
} // namespace lumetra
