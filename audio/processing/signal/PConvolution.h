#pragma once
// "Acoustic Stamp": convolves a range with an impulse response read from an
// audio file (a room's recorded response). The impulse is shaped by a
// two-segment envelope (first reflections rising from their level to full level
// at the split, the after hall falling to its level at the length), its
// spectrum weighted in three bands (below 600 Hz, to 2000 Hz, above), and the
// audio convolved with it block by block by FFT overlap-add. Mono and stereo
// sources and impulses.
//
// The setup (PConvolutionSetup.h) changes the parameters on the main thread
// while a preview may make a worker on its own thread: parameters and the
// impulse file are guarded by one lock, and the worker copies them when it is
// made.

#include "audio/processing/PAudioProcess.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace lumetra {

class AudioFile;
class FNPath;
class MRealTransform;

class PConvolution : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PConvolution, PAudioProcess)
public:
    static constexpr int16_t kClassVersion = 1;
    // Mix with separate wet and dry, tail, crossfades, stored bit.
    static constexpr int32_t kOptions = 29;
    // The longest impulse a user may load, in seconds.
    static constexpr double kMaximumImpulseSeconds = 12.0;
    // Channel modes: the impulse channel both source channels use, or one each.
    enum ChannelMode : int32_t { kLeft = 0, kRight = 1, kStereo = 2 };

    struct Parameters {
        double zoom = 1.0;            // the display's vertical zoom, percent
        double length = 1.0;          // the shaped impulse's length, a fraction of the file
        double firstReflection = 1.0; // level at the start
        double afterHall = 1.0;       // level at the end
        double split = 0.05;          // end of the first reflections, a fraction of the file
        double gain = 1.0;            // linear
        int32_t channelMode = kLeft;
        double low = 100.0, middle = 100.0, high = 100.0; // band gains, percent
        friend bool operator==(const Parameters&, const Parameters&) = default;
    };

    // The defaults, then the settings of "Acoustic Stamp".
    PConvolution();
    // Every field; the impulse file is shared.
    PConvolution(const PConvolution& other);
    ~PConvolution() override;
    CmObject* clone() const override { return new PConvolution(*this); }

    Parameters getParameters() const;
    void setParameters(const Parameters& parameters);
    double getSampleRate() const;

    // A copy of the impulse path (one reference for the caller), or null when
    // empty.
    FNPath* getImpulsePath() const;
    // Copies the path (null empties it) and forgets a file of another path.
    void setImpulsePath(const FNPath* path);
    // The impulse audio (retained) or null.
    AudioFile* getImpulseFile() const;
    // Shares the file (null: none).
    void setImpulseFile(AudioFile* file);
    // The impulse file from the path when none is held (main thread); false
    // without one.
    bool resolveImpulse();
    // Runs the function with the impulse file under the parameters' lock.
    template <class Function>
    bool withImpulseFile(Function function) const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return function(impulseFile_);
    }

    PAudioSetup* createSetup() override;
    // "Only works with mono or stereo audio!" for more than two source channels.
    bool runDialog(int32_t flags) override;
    void rememberSettings() override;
    // Resolves the impulse first (the preview's worker is made on its thread).
    bool beginProcessing() override;
    // None for more than two source channels or without an impulse file.
    PAudioWorker* createWorker() override;
    virtual void loadSettings();

    // The process's form, zoom, split, first-reflection and after-hall level,
    // length, gain (doubles), channel mode (int32), the three bands (doubles),
    // the path's own form (as a text in version 0).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // The component "Acoustic Stamp" and the section's defaults.
    static bool startUp();

private:
    mutable std::mutex lock_;
    Parameters parameters_;
    double sampleRate_ = 0.0;
    AudioFile* impulseFile_ = nullptr; // retained
    FNPath* impulsePath_ = nullptr;    // owned; null when empty
};

// One run's convolution. Everything is allocated in begin; a block allocates
// nothing.
class PConvolutionWorker : public PAudioWorker {
public:
    PConvolutionWorker(PConvolution* owner, const PConvolution::Parameters& parameters, double sampleRate);
    ~PConvolutionWorker() override;

    // Loads and shapes the impulse, sizes the convolution's blocks (B, the impulse's length
    // rounded up to a power of two, at least 4; the render's block is as many of them as
    // fit in 16384 frames, at least one) and computes the impulse spectra.
    bool begin() override;
    // Convolves the frames B at a time.
    int32_t processBlock(float* samples, int32_t frames) override;
    // F <= B frames: convolved, the previous block's carry added, the new carry kept.
    bool convolve(float* samples, int32_t frames);

    int32_t getHalfSize() const { return half_; }
    int32_t getImpulseFrames() const { return impulseFrames_; }
    bool usesHartley() const { return hartley_; }
    // Transform sizes above this go through the Hartley transform (the packed FFT's own limit
    // unless a test lowers it, so that the Hartley product is checked at small sizes).
    static void setPackedFftLimitForTesting(int32_t size);
    // The envelope gain of frame i of a shaped impulse of A frames split at Q.
    static double envelopeGain(int64_t i, int64_t split, int64_t frames, double firstReflection, double afterHall);

private:
    bool loadImpulse(std::vector<float>& samples, int32_t& channels, int64_t& frames);
    bool readImpulse(AudioFile* file, std::vector<float>& samples, int32_t& channels, int64_t& frames);
    bool prepareSpectra(const std::vector<float>& impulse, int32_t impulseChannels);
    void weightBands(float* spectrum);
    void multiply(float* work, const float* spectrum);

    PConvolution::Parameters parameters_;
    double sampleRate_;
    MRealTransform* transform_ = nullptr; // owned
    bool hartley_ = false;
    int32_t half_ = 0; // B
    int32_t size_ = 0; // N = 2 B
    int32_t impulseFrames_ = 0;
    std::vector<std::vector<float>> spectra_; // one or two, N floats each
    std::vector<int32_t> spectrumOf_;         // per source channel
    std::vector<std::vector<float>> work_;    // per source channel, N floats
    std::vector<float> overlap_;              // channels x B, interleaved
};

void registerConvolutionClasses();

} // namespace lumetra
