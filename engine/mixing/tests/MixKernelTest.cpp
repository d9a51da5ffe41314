// The kernels against their definition (the reference kernel), bit for bit, and the
// worked cases of the per-block ramps.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/StripGroup.h"
#include "engine/mixing/tests/FakeBus.h"
#include "engine/mixing/tests/ReferenceKernel.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Length of each Rig buffer. A block mixed through a Rig must not be longer; the longest one here
// is 1024.
constexpr int kMaxCount = 1100;

// Says which values of a strip start away from their targets, so that the first block has to ramp
// them. configure turns it into strip state.
enum class Ramp { kSteady, kOutputs, kSends, kEq, kEqAndSends };

const char* rampName(Ramp r)
{
    switch (r) {
    case Ramp::kSteady: return "steady";
    case Ramp::kOutputs: return "output ramp";
    case Ramp::kSends: return "send ramp";
    case Ramp::kEq: return "EQ change";
    case Ramp::kEqAndSends: return "EQ and send change";
    }
    // Reached only by a value outside the enumerators; it gives the function a result on that path
    // too.
    return "";
}

// A strip with its own output and send blocks.
struct Rig {
    // Declared before the strip, which is constructed with a reference to it and destroyed before
    // it.
    FakeBus bus;
    ChannelStrip strip{bus};
    std::vector<float> left = std::vector<float>(kMaxCount), right = std::vector<float>(kMaxCount);
    std::vector<float> sends[8];

    explicit Rig(int32_t index)
    {
        // The index selects the strip's entry in the global peakTable. Two rigs that are compared
        // need different indices, or they would write one shared peak and a difference could not
        // show.
        strip.index = index;
        // All eight sends get a zeroed block, whatever the send count, so a kernel that writes to
        // a send beyond its count is found by the comparison.
        for (int j = 0; j < 8; ++j) {
            sends[j].assign(kMaxCount, 0.0f);
            strip.activeSendBlock[j] = sends[j].data();
        }
    }
};

// Deterministic test signal in about -1.5..1.5.
std::vector<float> signal(int n, uint32_t seed)
{
    // A count of 0 or -1 still yields one sample, so data() points at a real element.
    std::vector<float> v(size_t(std::max(n, 1)));
    uint32_t s = seed * 2654435761u + 1;
    for (auto& x : v) {
        // The unsigned arithmetic wraps modulo 2^32, which is well defined and gives the same
        // sequence on each platform.
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. The quotient lies in 0
        // up to but not including 1; for example, 2^23 gives 0.5 and so a sample of 0.
        x = (float(s >> 8) / float(1 << 24)) * 3.0f - 1.5f;
    }
    return v;
}

void designs(double out[4][5], float gainShift)
{
    const int types[4] = {EqBand::kPeak, EqBand::kLowShelf, EqBand::kHighShelf, EqBand::kLowPass};
    const float freqs[4] = {1000, 200, 6000, 9000};
    for (int b = 0; b < 4; ++b) {
        EqBand band;
        band.setType(types[b]);
        band.setFrequency(freqs[b]);
        band.setGain(1.0f + gainShift - 0.5f * float(b));
        band.design(out[b]);
    }
}

// Puts a strip into a fixed start state that depends on nothing but the arguments, so two strips
// configured alike must stay alike. The strip's index has to be set first, because the peak is
// stored under it.
void configure(ChannelStrip& s, int bands, int sends, Ramp ramp)
{
    s.targetGainL = 0.8f;
    s.targetGainR = 0.3f;
    s.currentGainL = ramp == Ramp::kOutputs ? 0.2f : 0.8f;
    s.currentGainR = ramp == Ramp::kOutputs ? 0.9f : 0.3f;
    // A marker value: on a block without samples the last outputs must still read 7 afterwards.
    s.lastOutL = s.lastOutR = 7.0f;
    double target[4][5], previous[4][5];
    designs(target, 0.0f);
    designs(previous, 1.5f);
    for (int b = 0; b < 4; ++b) {
        EqBandFilter& f = s.bandFilters[b];
        std::memcpy(f.coefTarget, target[b], sizeof f.coefTarget);
        std::memcpy(f.coefPrevious, previous[b], sizeof f.coefPrevious);
        // Non-zero histories make the first samples depend on the state carried in; a kernel that
        // started its filters from silence would differ at once.
        f.x1 = 0.25 * b;
        f.x2 = -0.125;
        f.y1 = 0.5;
        f.y2 = -0.25 * b;
        // All four filters are filled but only the first ones are listed, with null behind them.
        s.bandList[b] = b < bands ? &f : nullptr;
    }
    s.bandCount = bands;
    s.sendCount = sends;
    for (int j = 0; j < 8; ++j) {
        s.activeSendTarget[j] = 0.1f * float(j + 1);
        s.activeSendCurrent[j] = s.activeSendTarget[j];
    }
    // Only the last active send gets a gain to ramp: with three sends, the third goes from 0.05 to
    // 0.3 while the other two stand at their targets. Without sends there is nothing to ramp and
    // the case equals the one without a send ramp.
    if (sends > 0 && (ramp == Ramp::kSends || ramp == Ramp::kEqAndSends))
        s.activeSendCurrent[sends - 1] = 0.05f;
    // The flag is raised even with no bands, where the kernels have to leave it standing.
    s.eqChanged = ramp == Ramp::kEq || ramp == Ramp::kEqAndSends;
    peakTable[s.index].store(0.3f);
}

::testing::AssertionResult sameBits(const float* a, const float* b, int n, const char* what)
{
    // Comparing bits instead of values tells -0 from +0 and lets a not-a-number match itself, both
    // of which == would get wrong.
    for (int i = 0; i < n; ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
            return ::testing::AssertionFailure()
                   << what << " differs at " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameBits(const double* a, const double* b, int n, const char* what)
{
    for (int i = 0; i < n; ++i)
        if (std::bit_cast<uint64_t>(a[i]) != std::bit_cast<uint64_t>(b[i]))
            return ::testing::AssertionFailure()
                   << what << " differs at " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// Declared ahead because expectSame ends with it, while the group test also calls it alone for
// strips that share their buffers.
void expectSameStrip(const ChannelStrip& a, const ChannelStrip& b);

// Compares what a block leaves behind: the first n samples of both outputs and of all eight sends,
// then the state of the strip.
void expectSame(Rig& k, Rig& r, int n)
{
    EXPECT_TRUE(sameBits(k.left.data(), r.left.data(), n, "left"));
    EXPECT_TRUE(sameBits(k.right.data(), r.right.data(), n, "right"));
    for (int j = 0; j < 8; ++j)
        EXPECT_TRUE(sameBits(k.sends[j].data(), r.sends[j].data(), n, ("send " + std::to_string(j)).c_str()));
    expectSameStrip(k.strip, r.strip);
}

void expectSameStrip(const ChannelStrip& a, const ChannelStrip& b)
{
    EXPECT_TRUE(sameBits(&a.currentGainL, &b.currentGainL, 1, "currentGainL"));
    EXPECT_TRUE(sameBits(&a.currentGainR, &b.currentGainR, 1, "currentGainR"));
    EXPECT_TRUE(sameBits(&a.lastOutL, &b.lastOutL, 1, "lastOutL"));
    EXPECT_TRUE(sameBits(&a.lastOutR, &b.lastOutR, 1, "lastOutR"));
    // All eight gains are compared, so a kernel that touches one beyond its send count is caught.
    EXPECT_TRUE(sameBits(a.activeSendCurrent, b.activeSendCurrent, 8, "activeSendCurrent"));
    EXPECT_EQ(a.eqChanged, b.eqChanged);
    const float pa = peakTable[a.index].load(), pb = peakTable[b.index].load();
    EXPECT_TRUE(sameBits(&pa, &pb, 1, "peak"));
    for (int f = 0; f < 4; ++f)
        EXPECT_TRUE(sameBits(&a.bandFilters[f].coefTarget[0], &b.bandFilters[f].coefTarget[0], 24,
                             ("filter " + std::to_string(f)).c_str()));
}

// A kernel together with the band and send counts a strip must be configured with before running
// it.
struct KernelCase {
    MixKernel kernel;
    int bands;
    int sends;
    std::string name;
};

// Builds 105 cases: 25 from the grid, 16 for eqAny, 20 for noEqAny and 44 for the ramp kernels
// called directly.
std::vector<KernelCase> allKernels()
{
    std::vector<KernelCase> cases;
    for (int b = 0; b < 5; ++b)
        for (int s = 0; s < 5; ++s)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            cases.push_back({kKernelTable.grid[b][s], b, s, "E" + std::to_string(b) + "S" + std::to_string(s)});
#pragma GCC diagnostic pop
    for (int b = 1; b < 5; ++b)
        for (int s = 5; s <= 8; ++s)
            cases.push_back({kKernelTable.eqAny, b, s, "EqAny b" + std::to_string(b) + " s" + std::to_string(s)});
    // Unlike eqAny above, this kernel also gets strips with no bands; the strips with listed bands
    // show what it does when the band list is filled.
    for (int b = 0; b < 5; ++b)
        for (int s = 5; s <= 8; ++s)
            cases.push_back(
                {kKernelTable.noEqAny, b, s, "NoEqAny b" + std::to_string(b) + " s" + std::to_string(s)});
    for (int b = 0; b < 5; ++b)
        for (int s : {0, 1, 4, 8}) {
            const std::string counts = " b" + std::to_string(b) + " s" + std::to_string(s);
            // The send ramp kernel runs without bands only; its counterpart with EQ covers 0 to 4
            // bands.
            if (b == 0)
                cases.push_back({&ChannelStrip::mixSendRampFloat, 0, s, "SendRamp" + counts});
            cases.push_back({&ChannelStrip::mixEqSendRampFloat, b, s, "EqSendRamp" + counts});
            cases.push_back({&ChannelStrip::mixEqRampFloat, b, s, "EqRamp" + counts});
        }
    return cases;
}

// Every kernel, every ramp kind, block sizes at the vector widths and the chunk of 256 (one
// below, at and one above each), three blocks in a row so that ramps carry over:
// bit-identical to the definition.
TEST(MixKernel, EveryKernelMatchesTheReferenceBitForBit)
{
    const Ramp ramps[] = {Ramp::kSteady, Ramp::kOutputs, Ramp::kSends, Ramp::kEq, Ramp::kEqAndSends};
    // Counts of 0 and -1 both stand for a block without samples.
    const int counts[] = {0, -1, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 255, 256, 257, 511, 512, 513, 600, 1024};
    for (const KernelCase& c : allKernels()) {
        for (Ramp ramp : ramps) {
            for (int count : counts) {
                SCOPED_TRACE(c.name + ", " + rampName(ramp) + ", count " + std::to_string(count));
                // A new pair for each combination keeps state from one case out of the next;
                // within a case the three blocks share it.
                Rig k(1), r(2);
                configure(k.strip, c.bands, c.sends, ramp);
                configure(r.strip, c.bands, c.sends, ramp);
                // The reference needs a description of what to compute, which is looked up from
                // the kernel's own pointer.
                const ReferenceKernel oracle = referenceFor(c.kernel);
                for (int block = 0; block < 3; ++block) {
                    // The seed changes with block and count, so a block that wrongly reused older
                    // state would not be hidden by repeated input. A negative sum wraps to a large
                    // seed, which is harmless here.
                    const std::vector<float> src = signal(count, uint32_t(block + 7 * count));
                    (k.strip.*c.kernel)(k.left.data(), src.data(), count, k.right.data());
                    referenceMix(r.strip, oracle, r.left.data(), src.data(), count, r.right.data());
                    // For an empty block sample 0 is still compared, to show that nothing was
                    // written to it.
                    expectSame(k, r, std::max(count, 1));
                    // Stops at the first difference. State carries over between blocks, so later
                    // mismatches would mostly repeat this one.
                    if (::testing::Test::HasFailure())
                        return;
                }
            }
        }
    }
}

// A send may be routed to the very channel the strip outputs to; the kernel must still
// add both contributions in order.
TEST(MixKernel, SendIntoItsOwnOutputChannelMatchesTheReference)
{
    // 336 is whole vectors of eight, 333 leaves a tail.
    for (int count : {333, 336}) {
        // The three kernels stand for the grid without bands, the grid with bands and the kernel
        // for larger send counts, which is run with six sends.
        for (MixKernel kernel : {kKernelTable.grid[0][2], kKernelTable.grid[3][2], kKernelTable.noEqAny}) {
            SCOPED_TRACE("count " + std::to_string(count));
            Rig k(1), r(2);
            for (Rig* rig : {&k, &r}) {
                configure(rig->strip, kernel == kKernelTable.grid[3][2] ? 3 : 0,
                          kernel == kKernelTable.noEqAny ? 6 : 2, Ramp::kSteady);
                // The sends are crossed: send 1 adds into the left output and send 0 into the
                // right. Float addition rounds after each step, so adding the contributions in
                // another order could change the last bits.
                rig->strip.activeSendBlock[1] = rig->left.data();
                rig->strip.activeSendBlock[0] = rig->right.data();
            }
            const std::vector<float> src = signal(count, 5);
            (k.strip.*kernel)(k.left.data(), src.data(), count, k.right.data());
            referenceMix(r.strip, referenceFor(kernel), r.left.data(), src.data(), count, r.right.data());
            expectSame(k, r, count);
        }
    }
}

// Kept apart from the test so that it can run once per vector width. Each edge is combined with 0
// to 4 sends and block lengths from 3 to 1024.
void steadyBlocksWithoutBandsAtTheEdges()
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Edge {
        const char* name;
        float peak, gainL, gainR;
        bool oneChannel, oddSamples;
    };
    const Edge edges[] = {
        {"plain", 0.3f, 0.8f, 0.3f, false, false},
        {"peak not a number", nan, 0.8f, 0.3f, false, true},
        {"peak -0", -0.0f, 0.8f, 0.3f, false, true},
        {"peak below zero", -2.0f, 0.8f, 0.3f, false, true},
        {"peak above every sample", 100.0f, 0.8f, 0.3f, false, true},
        {"tiny gains", 0.3f, 1e-10f, -0.0f, false, false},
        {"one output channel", 0.3f, 0.8f, 0.3f, true, false},
        {"one output channel, odd samples", 0.3f, 0.8f, 0.3f, true, true},
    };
    for (const Edge& e : edges) {
        for (int sends : {0, 1, 2, 3, 4}) {
            for (int count :
                 {3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 32, 40, 63, 64, 65, 255, 256, 257, 1023, 1024}) {
                SCOPED_TRACE(std::string(e.name) + ", sends " + std::to_string(sends) + ", count " +
                             std::to_string(count));
                const MixKernel kernel = kKernelTable.grid[0][sends];
                Rig k(1), r(2);
                for (Rig* rig : {&k, &r}) {
                    configure(rig->strip, 0, sends, Ramp::kSteady);
                    // Current and target gain are set equal so that no output ramp is pending,
                    // which is the condition for the steady path.
                    rig->strip.currentGainL = rig->strip.targetGainL = e.gainL;
                    rig->strip.currentGainR = rig->strip.targetGainR = e.gainR;
                    // Must follow configure, which stores a peak of its own.
                    peakTable[rig->strip.index].store(e.peak);
                }
                std::vector<float> src = signal(count, uint32_t(count));
                if (e.oddSamples) {
                    // Includes both signs of zero-like, infinite and not-a-number input, a value
                    // near the float limit and a denormal.
                    const float odd[] = {nan, -0.0f, inf, -inf, -nan, 3e38f, -1e-45f};
                    // Steps of five scatter the values over the vector lanes: in 8 samples they
                    // land on 0, 5, 2, 7, 4, 1 and 6. In 5 samples they all land on 0, where the
                    // last one written stays.
                    for (size_t i = 0; i < std::size(odd) && i < src.size(); ++i)
                        src[(i * 5) % src.size()] = odd[i];
                }
                // With the tiny gains the second block differs in kind: the first one starts at
                // zero and stores zero, so the second ramps up from there.
                for (int block = 0; block < 2; ++block) {
                    // With one channel both pointers are the same, so each sample receives the
                    // left and the right contribution in turn and a kernel may not load both sides
                    // before storing one.
                    float* kRight = e.oneChannel ? k.left.data() : k.right.data();
                    float* rRight = e.oneChannel ? r.left.data() : r.right.data();
                    (k.strip.*kernel)(k.left.data(), src.data(), count, kRight);
                    referenceMix(r.strip, referenceFor(kernel), r.left.data(), src.data(), count, rRight);
                    expectSame(k, r, count);
                }
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

// Steady blocks without bands take a path of their own from eight samples on, and a leaner
// one where the block is whole vectors of eight, in 512-bit vectors from sixteen where the
// processor has them (both widths are run): the peak starting anywhere (not-a-number, -0,
// below zero), samples of every class, tiny gains and an output pair that is one channel,
// at each vector bound, one below and one above, as the definition does them.
TEST(MixKernel, SteadyBlocksWithoutBandsMatchTheReferenceAtTheEdges)
{
    // Sets the width for one pass and restores the earlier setting in its destructor, so the early
    // return below cannot leave the global switch changed for other tests.
    struct Width {
        bool before;
        explicit Width(bool wide) : before(allowWideSteadyMixing(wide)) {}
        ~Width() { allowWideSteadyMixing(before); }
    };
    for (const bool wide : {true, false}) {
        const Width width(wide);
        SCOPED_TRACE(wide ? "512-bit vectors where the processor has them" : "256-bit vectors");
        steadyBlocksWithoutBandsAtTheEdges();
        if (::testing::Test::HasFailure())
            return;
    }
}

// A strip fed with ones, so that each sample written to a zeroed buffer is the gain applied to it
// and ramps can be read directly. The buffers hold eight samples, which bounds the count given to
// run.
struct Plain {
    FakeBus bus;
    ChannelStrip strip{bus};
    float left[8] = {}, right[8] = {}, send[8] = {};
    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    Plain()
    {
        strip.index = 10;
        peakTable[10].store(0.0f);
        strip.activeSendBlock[0] = send;
    }
    void run(MixKernel k, int count) { (strip.*k)(left, ones, count, right); }
};

TEST(MixKernel, GainRampFromZeroToOneOverFourSamples)
{
    Plain p;
    p.strip.currentGainL = p.strip.currentGainR = 0.0f;
    p.strip.targetGainL = p.strip.targetGainR = 1.0f;
    p.run(kKernelTable.grid[0][0], 4);
    // The step is (1 - 0) / 4 = 0.25 and the old gain applies to the first sample, so the last one
    // gets 0.75 and the target is reached only by the next block. Quarters are exact in binary,
    // which allows exact comparison.
    const float expected[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.left[i], expected[i]);
        EXPECT_EQ(p.right[i], expected[i]);
    }
    EXPECT_EQ(p.strip.currentGainL, 1.0f);
    EXPECT_EQ(p.strip.lastOutL, 0.75f);
}

// A ramp's running sum stops a few units short of its target; the strip must end on the
// target, or it ramps again on every later block and never takes the steady kernel.
TEST(MixKernel, AGainRampEndsOnItsTargetAndTheNextBlockIsSteady)
{
    struct Case {
        float from, to;
        int count;
    };
    // The lengths lie below, at and just above 256 and at twice that, with short blocks of 1 and 3
    // samples.
    const Case cases[] = {{1.0f, 0.1f, 512}, {0.0f, 0.1f, 512}, {0.7f, 0.3f, 1},     {0.25f, 0.9f, 3},
                          {1.0f, 0.1f, 255}, {0.1f, 1.0f, 256}, {0.5f, 0.3333333f, 257}};
    const int kinds[][2] = {{0, 0}, {2, 1}, {4, 2}};
    for (const Case& c : cases)
        for (const auto& kind : kinds) {
            SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " over " << c.count << ", E" << kind[0]
                                            << "S" << kind[1]);
            const MixKernel kernel = kKernelTable.grid[kind[0]][kind[1]];
            Rig k(1), r(2);
            configure(k.strip, kind[0], kind[1], Ramp::kSteady);
            configure(r.strip, kind[0], kind[1], Ramp::kSteady);
            // Only k starts away from its targets; r stands on them from the start and serves as
            // the strip that never ramped.
            k.strip.currentGainL = k.strip.currentGainR = c.from;
            k.strip.targetGainL = r.strip.targetGainL = c.to;
            k.strip.targetGainR = r.strip.targetGainR = c.to * 0.5f;
            const std::vector<float> first = signal(c.count, 3), second = signal(c.count, 4);
            (k.strip.*kernel)(k.left.data(), first.data(), c.count, k.right.data());
            // Exact equality matters: a gain that is off by one unit in the last place would count
            // as another ramp.
            EXPECT_EQ(k.strip.currentGainL, c.to);
            EXPECT_EQ(k.strip.currentGainR, c.to * 0.5f);
            EXPECT_FALSE(k.strip.rampsInNextMix());
            // The next block is the steady one of a strip that stood at its targets.
            r.strip.currentGainL = c.to;
            r.strip.currentGainR = c.to * 0.5f;
            (r.strip.*kernel)(r.left.data(), first.data(), c.count, r.right.data());
            // The first block was ramped in k but steady in r, so their sums differ. Kernels add
            // to what the buffers hold, so clearing them leaves just the second block to compare.
            // Running the first block on r was still needed, because it brings its filter
            // histories to the same point as those of k.
            for (Rig* rig : {&k, &r}) {
                std::fill(rig->left.begin(), rig->left.end(), 0.0f);
                std::fill(rig->right.begin(), rig->right.end(), 0.0f);
                for (auto& send : rig->sends)
                    std::fill(send.begin(), send.end(), 0.0f);
            }
            (k.strip.*kernel)(k.left.data(), second.data(), c.count, k.right.data());
            referenceMix(r.strip, referenceFor(kernel), r.left.data(), second.data(), c.count, r.right.data());
            expectSame(k, r, c.count);
        }
}

TEST(MixKernel, GainsEqualToTargetsStayAndTinyGainsStartAtZero)
{
    Plain p;
    p.strip.currentGainL = p.strip.targetGainL = 0.5f;
    // This gain equals its target too, but it is so small that the block starts from zero instead.
    // Sameness alone therefore does not keep a gain.
    p.strip.currentGainR = p.strip.targetGainR = 1e-10f;
    p.run(kKernelTable.grid[0][0], 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.left[i], 0.5f);
        EXPECT_EQ(p.right[i], 0.0f);
    }
    EXPECT_EQ(p.strip.currentGainL, 0.5f);
    // The zero used for the block is stored, not the target, and this is what makes the next block
    // a ramp.
    EXPECT_EQ(p.strip.currentGainR, 0.0f);
    // The next block ramps from 0 to 1e-10.
    p.run(kKernelTable.grid[0][0], 4);
    EXPECT_EQ(p.right[4 - 4], 0.0f);
    EXPECT_GT(p.right[3], 0.0f);
    EXPECT_NEAR(p.strip.currentGainR, 1e-10f, 1e-15f);
}

TEST(MixKernel, SendRampUsesTheOldGainFirstAndTakesTheTargetAtOnce)
{
    Plain p;
    p.strip.currentGainL = p.strip.targetGainL = 1.0f;
    p.strip.sendCount = 1;
    p.strip.activeSendTarget[0] = 1.0f;
    p.strip.activeSendCurrent[0] = 0.0f;
    p.run(kKernelTable.grid[0][1], 4);
    // Over four samples the send gain rises by 0.25 each, beginning with the old gain of 0.
    const float expected[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.send[i], expected[i]);
    EXPECT_EQ(p.strip.activeSendCurrent[0], 1.0f);
    // The next block feeds the send at its target.
    p.run(kKernelTable.grid[0][1], 4);
    // The send buffer is not cleared between blocks: sample 0 becomes 0 + 1 and sample 3 becomes
    // 0.75 + 1.
    EXPECT_EQ(p.send[0], 1.0f);
    EXPECT_EQ(p.send[3], 1.75f);
}

TEST(MixKernel, ThirdSendChangedRampsOnlyThatSend)
{
    FakeBus bus;
    ChannelStrip s(bus);
    s.index = 11;
    float left[4] = {}, right[4] = {}, sends[3][4] = {};
    const float ones[4] = {1, 1, 1, 1};
    s.sendCount = 3;
    for (int j = 0; j < 3; ++j) {
        s.activeSendBlock[j] = sends[j];
        s.activeSendTarget[j] = s.activeSendCurrent[j] = 0.5f;
    }
    // The third send alone ramps, by (1 - 0.5) / 4 = 0.125 per sample, so sample 3 gets 0.5 + 3 *
    // 0.125 = 0.875. The first two must stay at 0.5 throughout.
    s.activeSendTarget[2] = 1.0f;
    s.mixFloatE0S3(left, ones, 4, right);
    EXPECT_EQ(sends[0][0], 0.5f);
    EXPECT_EQ(sends[1][3], 0.5f);
    EXPECT_EQ(sends[2][0], 0.5f);
    EXPECT_EQ(sends[2][3], 0.875f);
    EXPECT_EQ(s.activeSendCurrent[2], 1.0f);
}

// Peaks are magnitudes: a signal of negative polarity reads the same as its mirror.
TEST(MixKernel, PeakIsTheLargestMagnitudeWhateverThePolarity)
{
    for (float sign : {1.0f, -1.0f}) {
        FakeBus bus;
        ChannelStrip s(bus);
        s.index = 12;
        peakTable[12].store(0.1f);
        std::vector<float> src(100), left(100), right(100);
        // The magnitude peaks at i = 36 and again at 73, both inside the block, so reading just
        // the first or last sample would miss it. It exceeds the stored 0.1, so the entry has to
        // rise.
        for (int i = 0; i < 100; ++i)
            src[size_t(i)] = sign * (0.5f + 0.004f * float(i % 37));
        s.mixFloatE0S0(left.data(), src.data(), 100, right.data());
        EXPECT_EQ(peakTable[12].load(), 0.5f + 0.004f * 36.0f);
        // The kernels never lower an entry.
        const float quiet[4] = {0.01f, -0.01f, 0.0f, 0.0f};
        s.mixFloatE0S0(left.data(), quiet, 4, right.data());
        EXPECT_EQ(peakTable[12].load(), 0.5f + 0.004f * 36.0f);
    }
}

TEST(MixKernel, EqChangeRampsEveryActiveBandForOneBlock)
{
    FakeBus bus;
    ChannelStrip s(bus);
    s.index = 13;
    double target[4][5], previous[4][5];
    designs(target, 0.0f);
    designs(previous, 1.0f);
    for (int b = 0; b < 2; ++b) {
        std::memcpy(s.bandFilters[b].coefTarget, target[b], sizeof target[b]);
        s.bandList[b] = &s.bandFilters[b];
    }
    std::memcpy(s.bandFilters[0].coefPrevious, previous[0], sizeof previous[0]);
    // The second band starts at its target, so its step must come out as exactly zero although the
    // flag makes it ramp along with the first.
    std::memcpy(s.bandFilters[1].coefPrevious, target[1], sizeof target[1]); // unchanged design
    s.bandCount = 2;
    s.eqChanged = 1;
    std::vector<float> src = signal(64, 3), left(64), right(64);
    s.mixFloatE2S0(left.data(), src.data(), 64, right.data());
    // One block uses up the change: the flag drops, the targets become the previous coefficients,
    // and the steps are the difference spread over the 64 samples.
    EXPECT_EQ(s.eqChanged, 0);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(s.bandFilters[0].coefPrevious[k], target[0][k]);
        EXPECT_EQ(s.bandFilters[0].coefStep[k], (target[0][k] - previous[0][k]) / 64.0);
        EXPECT_EQ(s.bandFilters[1].coefStep[k], 0.0);
    }
    // The next block filters with the targets: same as a fresh strip in the same state.
    Rig r(14);
    ChannelStrip& t = r.strip;
    for (int b = 0; b < 2; ++b) {
        // Copies the filter with its histories, so both strips go on from the same point.
        t.bandFilters[b] = s.bandFilters[b];
        // The list must point at this strip's own copies; with the pointers of s the reference
        // would advance the filters that the kernel reads next.
        t.bandList[b] = &t.bandFilters[b];
    }
    t.bandCount = 2;
    t.currentGainL = s.currentGainL;
    t.currentGainR = s.currentGainR;
    referenceMix(t, {ReferenceKernel::kGrid, 2, 0}, r.left.data(), src.data(), 64, r.right.data());
    // A fresh zeroed buffer, since left already holds the first block and the reference wrote into
    // an empty one.
    std::vector<float> left2(64);
    s.mixFloatE2S0(left2.data(), src.data(), 64, right.data());
    EXPECT_TRUE(sameBits(left2.data(), r.left.data(), 64, "left"));
}

// An EQ change and a send change before the same block: both ramp in that block, and the
// next block feeds the send at its new gain (the send had jumped to its new gain in the EQ's
// block and ramped from its old one in the next).
TEST(MixKernel, AnEqChangeAndASendChangeRampTogetherInOneBlock)
{
    Plain p;
    p.strip.index = 15;
    p.strip.currentGainL = p.strip.targetGainL = 1.0f;
    p.strip.bandFilters[0].coefTarget[0] = 1.0; // a plain wire
    p.strip.bandFilters[0].coefPrevious[0] = 1.0;
    p.strip.bandList[0] = &p.strip.bandFilters[0];
    p.strip.bandCount = 1;
    p.strip.eqChanged = 1;
    p.strip.sendCount = 1;
    p.strip.activeSendTarget[0] = 1.0f;
    p.strip.activeSendCurrent[0] = 0.0f;
    p.run(kKernelTable.grid[1][1], 4);
    EXPECT_EQ(p.strip.eqChanged, 0);
    const float ramp[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.send[i], ramp[i]);
    EXPECT_EQ(p.strip.activeSendCurrent[0], 1.0f);
    // With the EQ change and the send change both used up, nothing is left to ramp in the second
    // block.
    EXPECT_FALSE(p.strip.rampsInNextMix());
    p.run(kKernelTable.grid[1][1], 4);
    const float steady[4] = {1.0f, 1.25f, 1.5f, 1.75f}; // added to the ramp before
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.send[i], steady[i]);
}

// An empty block still passes through the start and end of a kernel. The tiny left gain becomes 0,
// the right one keeps its 0.5, and the left target of 0.7 is not taken over because no ramp has
// run.
TEST(MixKernel, BlockOfNoSamplesWritesNothingButStoresTheStartingGains)
{
    Plain p;
    p.strip.index = 16;
    peakTable[16].store(0.25f);
    p.strip.currentGainL = 1e-12f;
    p.strip.currentGainR = 0.5f;
    p.strip.targetGainL = 0.7f;
    p.strip.lastOutL = 3.0f;
    p.strip.bandFilters[0].coefTarget[0] = 2.0;
    p.strip.bandList[0] = &p.strip.bandFilters[0];
    p.strip.bandCount = 1;
    p.strip.eqChanged = 1;
    p.run(kKernelTable.grid[1][0], 0);
    EXPECT_EQ(p.left[0], 0.0f);
    EXPECT_EQ(peakTable[16].load(), 0.25f);
    EXPECT_EQ(p.strip.lastOutL, 3.0f);
    EXPECT_EQ(p.strip.currentGainL, 0.0f);
    EXPECT_EQ(p.strip.currentGainR, 0.5f);
    // The EQ change is used up even without samples: the flag drops and the target becomes the
    // previous design, so the next block does not ramp the filter.
    EXPECT_EQ(p.strip.eqChanged, 0);
    EXPECT_EQ(p.strip.bandFilters[0].coefPrevious[0], 2.0);
}

// With no active band the flag waits for a kernel with bands.
TEST(MixKernel, EqChangedWaitsForAKernelWithBands)
{
    Plain p;
    p.strip.eqChanged = 1;
    p.run(kKernelTable.grid[0][0], 4);
    p.run(kKernelTable.noEqAny, 4);
    EXPECT_EQ(p.strip.eqChanged, 1);
}

// Strips handed to a group one after the other, into shared outputs and sends, mix as their
// kernels do one after the other: groups of one to five steady four-band strips with any
// send count, broken by other kernels, by ramps, by a strip that comes twice and by two
// with one number, for block lengths around the chunk and the group's copy limit; three
// blocks in a row, so that the ramps' ends and the filter histories carry over.
TEST(StripGroup, MixesAsTheStripsKernelsOneAfterTheOther)
{
    // How a call gets its strip: a new one with the next number, the very strip of the call
    // before, or a different strip that shares that one's number and so its peakTable entry.
    enum Who { kNew, kAgain, kSameNumber };
    struct Call {
        int bands;
        int sends;
        Ramp ramp;
        Who who = kNew;
    };
    const Ramp st = Ramp::kSteady;
    const std::vector<std::vector<Call>> lineups = {
        {{4, 4, st}, {4, 4, st}, {4, 4, st}, {4, 4, st}, {4, 4, st}},
        {{4, 0, st}, {4, 1, st}, {4, 2, st}, {4, 3, st}, {4, 4, st}, {4, 0, st}, {4, 3, st}},
        {{4, 4, st}, {3, 2, st}, {4, 4, st}, {4, 4, st}, {4, 1, Ramp::kEq}, {4, 4, st}, {0, 6, st}, {4, 2, st}},
        {{4, 2, Ramp::kOutputs}, {4, 2, Ramp::kOutputs}, {4, 3, Ramp::kSends}, {4, 2, st}, {4, 4, Ramp::kEqAndSends}},
        {{4, 4, st}, {4, 4, st, kAgain}, {4, 2, st}, {4, 2, st, kSameNumber}, {4, 1, st}},
    };
    // Counts go one past the group's limit, to cover a block that is longer than it can copy.
    const int counts[] = {1, 3, 4, 5, 255, 256, 257, 600, StripGroup::kMaxFrames - 1, StripGroup::kMaxFrames,
                          StripGroup::kMaxFrames + 1};
    constexpr int kSize = StripGroup::kMaxFrames + 8;
    // One complete set of buffers and strips. strips owns the objects, while calls lists them in
    // mixing order and may name one twice.
    struct Side {
        FakeBus bus;
        std::vector<std::unique_ptr<ChannelStrip>> strips;
        std::vector<ChannelStrip*> calls;
        std::vector<float> left = std::vector<float>(kSize), right = std::vector<float>(kSize);
        std::vector<float> sends[8];
    };
    // One group serves all lineups and lengths, so anything left over from an earlier block would
    // show up in a later one.
    auto group = std::make_unique<StripGroup>();
    for (size_t l = 0; l < lineups.size(); ++l) {
        for (int count : counts) {
            SCOPED_TRACE("lineup " + std::to_string(l) + ", count " + std::to_string(count));
            Side grouped, serial;
            for (Side* side : {&grouped, &serial}) {
                for (auto& v : side->sends)
                    v.assign(kSize, 0.0f);
                // Separate ranges keep the peaks of the two sides apart: the longest lineup uses
                // 21 to 28 on one side and 61 to 68 on the other.
                int number = side == &grouped ? 20 : 60;
                for (const Call& c : lineups[l]) {
                    if (c.who == kAgain) {
                        side->calls.push_back(side->calls.back());
                        continue;
                    }
                    if (c.who == kNew)
                        ++number;
                    auto strip = std::make_unique<ChannelStrip>(side->bus);
                    // Set before configure, which stores the starting peak under this number.
                    strip->index = number;
                    configure(*strip, c.bands, c.sends, c.ramp);
                    // The group picks up the kernel from the strip. The grid reaches up to four
                    // sends, so the call with six takes the kernel for larger counts.
                    strip->kernelFloat = c.sends > 4 ? kKernelTable.noEqAny : kKernelTable.grid[c.bands][c.sends];
                    for (int j = 0; j < 8; ++j)
                        strip->activeSendBlock[j] = side->sends[j].data();
                    // The raw pointer stays valid when the owner moves into the vector, because
                    // the strip itself does not move.
                    side->calls.push_back(strip.get());
                    side->strips.push_back(std::move(strip));
                }
            }
            for (int block = 0; block < 3; ++block) {
                for (size_t k = 0; k < grouped.calls.size(); ++k) {
                    // This input is gone at the end of the pass, while a strip may wait until the
                    // flush. The group therefore cannot mix later from the pointer it was given.
                    const std::vector<float> src = signal(count, uint32_t(block * 31 + int(k) * 7 + count));
                    ChannelStrip& g = *grouped.calls[k];
                    ChannelStrip& r = *serial.calls[k];
                    group->mix(g, grouped.left.data(), src.data(), count, grouped.right.data());
                    referenceMix(r, referenceFor(r.kernelFloat), serial.left.data(), src.data(), count,
                                 serial.right.data());
                }
                // Outputs, sends and strip state are complete only after the flush, which is why
                // all comparisons come after it.
                group->flush();
                EXPECT_EQ(group->waiting(), 0);
                EXPECT_TRUE(sameBits(grouped.left.data(), serial.left.data(), count, "left"));
                EXPECT_TRUE(sameBits(grouped.right.data(), serial.right.data(), count, "right"));
                for (int j = 0; j < 8; ++j)
                    EXPECT_TRUE(sameBits(grouped.sends[j].data(), serial.sends[j].data(), count,
                                         ("send " + std::to_string(j)).c_str()));
                for (size_t k = 0; k < grouped.strips.size(); ++k)
                    expectSameStrip(*grouped.strips[k], *serial.strips[k]);
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

}} // namespace
} // namespace lumetra
