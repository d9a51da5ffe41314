#pragma once
// AC3Encoder: an AC-3 encoder of the codec module "ac3encoder" (loaded on first
// use). It takes planar 32-bit float samples in Wave channel order (L, R, C,
// LFE, Ls, Rs as the count has them: mono, stereo, 3.0, quad, 5.0, 5.1) in
// chunks of any size and answers whole AC-3 frames. Without the module no
// encoder can be made and AC-3 export is not offered.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class AC3Encoder {
public:
    static constexpr int32_t kFrameSamples = 1536;
    static constexpr int32_t kMaxChannels = 6;
    static constexpr int32_t kBitRateCount = 19;
    // The AC-3 bit rates in kbit/s.
    static const int32_t kBitRates[kBitRateCount];
    static constexpr int32_t kDefaultBitRate = 448000;

    struct Settings {
        int32_t sampleRate = 48000;
        int32_t channels = 2;
        int32_t bitRate = kDefaultBitRate; // bits per second
        int32_t serviceType = 0; // 0-7; 6 (emergency) mono only
        int32_t dialogNormalization = -31; // -31 ... -1
    };

    // Whether the module is there with all of its entries.
    static bool available();
    // Why settings are refused, or "" when the module would take them.
    static std::string checkSettings(const Settings& settings);
    // None without the module or for settings it refuses; the reason goes to
    // error.
    static std::unique_ptr<AC3Encoder> create(const Settings& settings, std::string* error = nullptr);

    AC3Encoder(const AC3Encoder&) = delete;
    AC3Encoder& operator=(const AC3Encoder&) = delete;
    ~AC3Encoder();

    // Appends to out the frames that samples (one plane per channel, count per
    // channel) complete; false when the module fails.
    bool encode(const float* const* planes, int64_t count, std::vector<uint8_t>& out);
    // Pads the samples held to a frame and appends every frame left; later
    // encodes add nothing.
    bool flush(std::vector<uint8_t>& out);
    const Settings& getSettings() const { return settings_; }

private:
    AC3Encoder(void* handle, const Settings& settings) : handle_(handle), settings_(settings) { }
    bool call(const float* const* planes, int32_t count, std::vector<uint8_t>& out);

    void* handle_ = nullptr;
    Settings settings_;
};

} // namespace lumetra
