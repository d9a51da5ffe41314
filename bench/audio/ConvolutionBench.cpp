// The packed real FFT against a bare FFTW plan execution of the same size (the peer: the
// same single-precision real-to-complex transform on an aligned buffer, planned once, only
// the execution timed; ours adds the packing into the input's N floats), forward and
// inverse at 2^12 and 2^16 points. Then "Acoustic Stamp" over 60 s of 44.1 kHz stereo float
// audio with a 2 s stereo impulse ("xRealTime": seconds of audio per second of work, at
// least 20 wanted) and with a 100-tap impulse against sox's fir with the same taps on the
// same file (float in, float out).

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/signal/PConvolution.h"
#include "audio/processing/signal/SignalRegistration.h"
#include "audio/processing/transforms/MRealTransform.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Times pairs of rivals on identical seeded data, so that figures from one run can be compared.
// The two transform cases each do a forward and inverse round trip per iteration over noise from
// one seed. The convolution cases hand an impulse file to one shared runner, while the sox case
// runs a shell command on the same cached source file. Input files are made before the timed loops
// start, and main finishes its registration before a benchmark runs.
constexpr int64_t kRate = 44100;
constexpr int64_t kSeconds = 60;

std::string dataPath(const std::string& name) { return std::string(LUMETRA_BENCH_DATA_DIR) + "/" + name; }

// The generator is seeded by the caller, so equal arguments give equal samples within a build. The
// rival cases depend on this to work on the same input.
std::vector<float> noise(size_t count, uint32_t seed, float level)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-level, level);
    std::vector<float> samples(count);
    for (float& s : samples)
        s = value(random);
    return samples;
}

// A float Wave file of the interleaved samples, made once and kept in the build tree.
const std::string& floatFile(const std::string& name, int32_t channels, const std::vector<float>& samples)
{
    // A deque: the references handed out stay valid as files are added.
    static std::deque<std::string>* made = new std::deque<std::string>;
    made->push_back(dataPath(name));
    const std::string& path = made->back();
    std::error_code e;
    const int64_t frames = int64_t(samples.size()) / channels;
    // The test is on size alone: the 60 s source needs at least 2,646,000 frames * 2 channels * 4
    // bytes = 21,168,000 bytes, and a header only adds to that. A shorter file is written again.
    // Changing a seed or level leaves the size as it was, so the old file must be deleted for the
    // change to show.
    if (std::filesystem::exists(path, e) && int64_t(std::filesystem::file_size(path, e)) >= frames * channels * 4)
        return path;
    auto* where = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(where);
    where->release();
    file->setSampleRate(double(kRate));
    file->setNumChannels(channels);
    file->setSampleType(kSampleFloat);
    file->setBitsPerSample(32);
    if (file->create()) {
        std::vector<uint8_t> bytes(samples.size() * 4);
        const bool big = file->isBigEndian() != 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            // Shifting the bit pattern gives the file's byte order whatever the host's is. For
            // 0.5f, 0x3F000000, a big-endian file gets 3F 00 00 00 and a little-endian one 00 00
            // 00 3F.
            const uint32_t bits = std::bit_cast<uint32_t>(samples[i]);
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + size_t(b)] = uint8_t(bits >> (big ? 8 * (3 - b) : 8 * b));
        }
        file->writeFrames(frames, bytes.data());
        file->close();
    }
    file->release();
    return path;
}

const std::string& sourceFile()
{
    static const std::string& path = floatFile("convolution-source.wav", 2, noise(size_t(kSeconds * kRate * 2), 1u, 0.3f));
    return path;
}

std::vector<float> hundredTaps()
{
    // Both the impulse file and sox's text file come from this function, and the fixed seed keeps
    // their taps identical.
    std::vector<float> taps = noise(100, 3u, 0.02f);
    taps[0] = 0.5f;
    return taps;
}

void BM_RealFft(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    MRealFft fft(n);
    float* buffer = fftwf_alloc_real(size_t(n));
    const std::vector<float> x = noise(size_t(n), 5u, 0.5f);
    std::copy(x.begin(), x.end(), buffer);
    for (auto _ : state) {
        // Working in place, the inverse brings back the forward's input apart from rounding, so
        // every iteration starts from nearly the same samples.
        fft.transform(true, buffer, buffer, n);
        fft.transform(false, buffer, buffer, n);
        benchmark::DoNotOptimize(buffer[0]);
    }
    fftwf_free(buffer);
    state.SetLabel("MRealFft forward + inverse");
}
BENCHMARK(BM_RealFft)->Arg(1 << 12)->Arg(1 << 16);

void BM_BareFftw(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    float* real = fftwf_alloc_real(size_t(n));
    // A real input of n points has n / 2 + 1 distinct bins, so 4096 points need 2049.
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(n) / 2 + 1);
    // Planning comes before the buffer is filled. FFTW_ESTIMATE leaves the arrays alone, but a
    // measuring flag would overwrite them, and this order suits both.
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, real, spectrum, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, real, FFTW_ESTIMATE);
    const std::vector<float> x = noise(size_t(n), 5u, 0.5f);
    std::copy(x.begin(), x.end(), real);
    const float scale = 1.0f / float(n);
    for (auto _ : state) {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        // FFTW's round trip multiplies the data by n. Without this loop, 4096-point samples would
        // grow 2^12 times per iteration and overflow a float within a dozen.
        for (int32_t i = 0; i < n; ++i)
            real[i] *= scale; // the inverse's 1/N, as ours applies it
        benchmark::DoNotOptimize(real[0]);
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(real);
    fftwf_free(spectrum);
    state.SetLabel("bare fftwf r2c + c2r execution");
}
BENCHMARK(BM_BareFftw)->Arg(1 << 12)->Arg(1 << 16);

// One run over the whole source; the edit file it made is removed untimed.
void runConvolution(benchmark::State& state, const std::string& impulse)
{
    const std::string& in = sourceFile();
    const std::string project = dataPath("convolution-bench");
    std::filesystem::create_directories(project);
    auto* folder = new FNPath(project.c_str(), kPathFolder);
    auto* impulsePath = new FNPath(impulse.c_str(), kPathFile);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts without the previous one's output. On the first there is nothing
        // to remove, which is no error.
        std::filesystem::remove_all(project + "/Edits");
        auto* where = new FNPath(in.c_str(), kPathFile);
        auto* clip = new PAudioClip(where);
        where->release();
        auto* process = new PConvolution;
        process->setImpulsePath(impulsePath);
        // Reading the parameters first and changing one field keeps the others at their defaults.
        PConvolution::Parameters p = process->getParameters();
        p.channelMode = PConvolution::kStereo;
        process->setParameters(p);
        process->setSource(clip);
        process->setStart(0);
        process->setLength(int32_t(kSeconds * kRate));
        state.ResumeTiming();
        const bool ok = process->process(folder);
        state.PauseTiming();
        process->release();
        clip->release();
        // The library expects a running timer when the loop comes round or ends, so timing resumes
        // even though the next pass pauses it at once.
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the process failed");
            break;
        }
    }
    impulsePath->release();
    folder->release();
    std::filesystem::remove_all(project);
    // The rate divides total audio seconds by total measured time: 3 iterations of 60 s taking 1.5
    // s in all would give 120.
    state.counters["xRealTime"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ConvolutionTwoSeconds(benchmark::State& state)
{
    static const std::string& impulse = floatFile("impulse-2s.wav", 2, noise(size_t(2 * kRate * 2), 7u, 0.01f));
    state.SetLabel("60 s stereo, 2 s stereo impulse");
    runConvolution(state, impulse);
}
BENCHMARK(BM_ConvolutionTwoSeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ConvolutionHundredTaps(benchmark::State& state)
{
    static const std::string& impulse = floatFile("impulse-100.wav", 1, hundredTaps());
    state.SetLabel("60 s stereo, 100-tap impulse");
    runConvolution(state, impulse);
}
BENCHMARK(BM_ConvolutionHundredTaps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxFir(benchmark::State& state)
{
    const std::string taps = dataPath("taps-100.txt");
    if (FILE* file = std::fopen(taps.c_str(), "w")) {
        // Nine significant digits are enough for a float to be read back exactly.
        for (float c : hundredTaps())
            std::fprintf(file, "%.9g\n", double(c));
        std::fclose(file);
    }
    const std::string out = dataPath("sox-fir-out.wav");
    // Calling sourceFile here creates the wave before timing starts. The format options stand
    // before the output name, so they apply to the output and keep it in float.
    const std::string command = "sox '" + sourceFile() + "' -e floating-point -b 32 '" + out + "' fir '" + taps + "'";
    state.SetLabel("sox in.wav out.wav fir taps-100.txt");
    for (auto _ : state) {
        // The time covers starting the shell and sox as well as reading and writing the files. A
        // missing sox also gives a nonzero status and ends the case.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    std::filesystem::remove(out);
    state.counters["xRealTime"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time is needed here, because the work happens in a child process whose CPU time is
// not counted in this one's.
BENCHMARK(BM_SoxFir)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // Registration comes before the initialisers run, and both before any benchmark builds a clip
    // or a process.
    lumetra::registerAudioSignal();
    lumetra::FInitializer::runAll();
    lumetra::PAudioRunState::resetForTesting();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
