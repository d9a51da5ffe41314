// The audio segment cursor over clusters made for the test (a splice of another file, a
// stretch of silence inside, silence up to the end, a next segment starting exactly at the
// end, a 48 kHz project), its reset and refusals, and the audio event reader in front of it
// letting the higher-ranked of overlapping events play.
#include "audio/editing/MAudioSegmentCursor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/object/FAutoRelease.h"
#include "model/MRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

AudioMemoryStream* memory(int64_t frames, double rate)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(rate);
    stream->setLength(frames);
    return stream;
}

// Event segments handed out in the order given; locate starts them over.
class Occurrences : public PRankedSegmentSource {
public:
    ~Occurrences() override
    {
        for (PAudioSegment* each : list)
            each->release();
    }
    PRankedSegment* nextAfter(PRankedSegment*) override
    {
        if (at >= list.size())
            return nullptr;
        return new PRankedAudioSegment(list[at++]);
    }
    // An occurrence over the stream at start seconds, offset seconds into it, for length.
    PAudioSegment* add(AudioStream* stream, double start, double offset, double length, float gain = 1.0f,
                       int32_t lane = 0, int32_t priority = 0)
    {
        auto* segment = new PAudioSegment(stream);
        segment->setStart(start);
        segment->setOffset(offset);
        segment->setLength(length);
        segment->setGain(gain);
        segment->setLane(lane);
        segment->setPriority(priority);
        list.push_back(segment);
        return segment;
    }
    std::vector<PAudioSegment*> list;
    size_t at = 0;
};

class Relocating : public PAudioEventReader {
public:
    Relocating(Occurrences& source) : PAudioEventReader(&source), source_(source) {}
    void locate(intptr_t argument) override
    {
        source_.at = size_t(argument);
        PAudioEventReader::locate(argument);
    }

private:
    Occurrences& source_;
};

// A piece in frames of the project's rate: file, start, end, offset.
struct Piece {
    AudioStream* file;
    int64_t start, end, offset;
    bool operator==(const Piece& o) const
    {
        return file == o.file && start == o.start && end == o.end && offset == o.offset;
    }
};

std::ostream& operator<<(std::ostream& out, const Piece& p)
{
    return out << "{" << p.file << " " << p.start << ".." << p.end << " @" << p.offset << "}";
}

// Every piece, each checked to lie on whole frames.
std::vector<Piece> readAll(MAudioSegmentCursor& cursor, double rate)
{
    std::vector<Piece> out;
    while (PAudioSegment* piece = cursor.next()) {
        auto frame = [&](double seconds) {
            const double f = seconds * rate;
            EXPECT_NEAR(f, std::round(f), 1e-6) << "a time off the frame grid";
            return int64_t(std::llround(f));
        };
        out.push_back({piece->getSourceStream(), frame(piece->getStart()), frame(piece->getEnd()),
                       frame(piece->getOffset())});
        piece->release();
    }
    return out;
}

class AudioSegmentCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new MRoot;
        root->setSampleRate(float(kRate));
        a = memory(10000, kRate);
        b = memory(100, kRate);
        // a with b spliced over [100, 200) and silence over [500, 600).
        cluster = new AudioCluster(a);
        FReleasedPtr<AudioCluster> over(new AudioCluster(b));
        EXPECT_TRUE(cluster->replaceRange(100, 100, over.get()));
        FReleasedPtr<AudioCluster> cut(cluster->cutToSilence(500, 100));
    }
    void TearDown() override
    {
        cluster->release();
        a->release();
        b->release();
        root->release();
    }
    static constexpr double kRate = 44100.0;
    static double s(int64_t frames) { return double(frames) / kRate; }
    MRoot* root = nullptr;
    AudioMemoryStream* a = nullptr;
    AudioMemoryStream* b = nullptr;
    AudioCluster* cluster = nullptr;
};

TEST_F(AudioSegmentCursorTest, AnEventIsCutAlongItsClustersSegments)
{
    struct Case {
        const char* what;
        int64_t start, offset, length; // frames at 44.1 kHz
        std::vector<Piece> pieces;     // with a, b standing for the files
    };
    AudioStream* A = nullptr;
    AudioStream* B = reinterpret_cast<AudioStream*>(1);
    const Case cases[] = {
        {"inside one segment", 1000, 20, 50, {{A, 1000, 1050, 20}}},
        {"over the splice, the pieces touching", 1000, 50, 200, {{A, 1000, 1050, 50}, {B, 1050, 1150, 0}, {A, 1150, 1200, 200}}},
        {"over the silence, the next piece after it", 1000, 450, 300, {{A, 1000, 1050, 450}, {A, 1150, 1300, 600}}},
        {"ending where its segment ends", 1000, 450, 50, {{A, 1000, 1050, 450}}},
        {"silence up to the end: nothing after it", 1000, 450, 120, {{A, 1000, 1050, 450}}},
        {"the next segment starting exactly at the end", 1000, 450, 150, {{A, 1000, 1050, 450}}},
        {"starting inside the silence", 1000, 550, 100, {{A, 1050, 1100, 600}}},
        {"wholly inside the silence", 1000, 510, 80, {}},
        {"past the cluster's end", 1000, 20000, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Occurrences source;
        source.add(cluster, s(c.start), s(c.offset), s(c.length), 0.5f);
        PAudioEventReader reader(&source);
        MAudioSegmentCursor cursor(&reader, root);
        std::vector<Piece> expected = c.pieces;
        for (Piece& p : expected)
            p.file = p.file == B ? static_cast<AudioStream*>(b) : static_cast<AudioStream*>(a);
        std::vector<Piece> got;
        while (PAudioSegment* piece = cursor.next()) {
            EXPECT_EQ(piece->getGain(), 0.5f) << "the occurrence's gain is carried over";
            got.push_back({piece->getSourceStream(), int64_t(std::llround(piece->getStart() * kRate)),
                           int64_t(std::llround(piece->getEnd() * kRate)),
                           int64_t(std::llround(piece->getOffset() * kRate))});
            piece->release();
        }
        EXPECT_EQ(got, expected);
    }
}

// At 48 kHz times and offsets that are not on its grid come out on it: the nearest frame
// of the start, the end and the cluster's origin.
TEST_F(AudioSegmentCursorTest, PiecesLieOnWholeFramesOfTheProjectsRate)
{
    root->setSampleRate(48000.0f);
    Occurrences source;
    source.add(cluster, 1.00001, 0.0012345, 0.0031, 1.0f);
    PAudioEventReader reader(&source);
    MAudioSegmentCursor cursor(&reader, root);
    const std::vector<Piece> pieces = readAll(cursor, 48000.0);
    const auto frames = [](double x) { return int64_t(std::floor(x * 48000.0 + 0.5)); };
    const int64_t origin = frames(1.00001 - 0.0012345);
    const int64_t first = frames(1.00001);
    EXPECT_EQ(pieces, (std::vector<Piece>{{a, first, origin + 100, first - origin},
                                          {b, origin + 100, origin + 200, 0},
                                          {a, origin + 200, frames(1.00001 + 0.0031), 200}}));
}

TEST_F(AudioSegmentCursorTest, ResetTakesANewOccurrenceAndRefusalsAnswerNone)
{
    Occurrences source;
    source.add(cluster, s(0), s(0), s(300));
    source.add(cluster, s(5000), s(1000), s(10));
    Relocating reader(source);
    MAudioSegmentCursor cursor(&reader, root);
    FReleasedPtr<PAudioSegment> first(cursor.next());
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first->getSourceStream(), a);
    cursor.reset(1);
    EXPECT_EQ(readAll(cursor, kRate), (std::vector<Piece>{{a, 5000, 5010, 1000}}))
        << "the rest of the first occurrence is dropped";

    // No source, neither track nor root, a rate of 0 or below: none, and nothing read.
    MAudioSegmentCursor none(nullptr, root);
    EXPECT_EQ(none.next(), nullptr);
    source.at = 0;
    MAudioSegmentCursor rootless(&reader, static_cast<MRoot*>(nullptr));
    EXPECT_EQ(rootless.next(), nullptr);
    for (float rate : {0.0f, -44100.0f}) {
        root->setSampleRate(rate);
        MAudioSegmentCursor still(&reader, root);
        EXPECT_EQ(still.next(), nullptr) << rate;
    }
    EXPECT_EQ(source.at, 0u);
    // A plain file is its own one piece.
    root->setSampleRate(float(kRate));
    Occurrences plain;
    PAudioSegment* whole = plain.add(a, 2.0, 0.5, 1.0, 0.25f);
    PAudioEventReader plainReader(&plain);
    MAudioSegmentCursor plainCursor(&plainReader, root);
    FReleasedPtr<PAudioSegment> got(plainCursor.next());
    ASSERT_NE(got.get(), nullptr);
    EXPECT_EQ(got->getSourceStream(), a);
    EXPECT_EQ(got->getStart(), whole->getStart());
    EXPECT_EQ(got->getEnd(), whole->getEnd());
    EXPECT_EQ(got->getOffset(), whole->getOffset());
    EXPECT_EQ(got->getGain(), 0.25f);
    EXPECT_EQ(plainCursor.next(), nullptr);
}

// Two events over the same cluster overlap: where they do, the higher one plays alone (the
// higher lane, then the higher priority, then the later one), and the lower one's rest
// resumes after it.
TEST_F(AudioSegmentCursorTest, OverlappingEventsPlayTheHigherOneWhereTheyOverlap)
{
    struct Case {
        const char* what;
        int32_t laneA, priorityA, laneB, priorityB;
        std::vector<Piece> pieces;
    };
    // A: 0..4000 from frame 1000; B: 2000..3000 from frame 7000 (both clear of the splice).
    const Case cases[] = {
        {"equal: the later one wins", 0, 0, 0, 0, {{a, 0, 2000, 1000}, {a, 2000, 3000, 7000}, {a, 3000, 4000, 4000}}},
        {"the higher priority first", 0, 5, 0, 4, {{a, 0, 4000, 1000}}},
        {"the higher lane over a higher priority", 1, 0, 0, 9, {{a, 0, 4000, 1000}}},
        {"the higher lane on top", 0, 9, 1, 0, {{a, 0, 2000, 1000}, {a, 2000, 3000, 7000}, {a, 3000, 4000, 4000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Occurrences source;
        source.add(cluster, s(0), s(1000), s(4000), 1.0f, c.laneA, c.priorityA);
        source.add(cluster, s(2000), s(7000), s(1000), 1.0f, c.laneB, c.priorityB);
        PAudioEventReader reader(&source);
        MAudioSegmentCursor cursor(&reader, root);
        EXPECT_EQ(readAll(cursor, kRate), c.pieces);
    }
}

}} // namespace
} // namespace lumetra
