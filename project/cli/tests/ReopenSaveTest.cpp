// A project the command-line job built, opened and saved again unchanged through the
// project operations, is written byte for byte as it was read (a field left
// uninitialised would differ between two writes).
#include "project/cli/DemoInputs.h"
#include "project/cli/tests/CliJobFixture.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/object/FInitializer.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/tests/ProjectTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ReopenSaveTest : public test::CliJobFixture {};

TEST_F(ReopenSaveTest, AnUnchangedProjectIsWrittenBackByteForByte)
{
    const std::string dir = (folder / "Job").string();
    const std::string project = dir + "/Job.lpr";
    const std::string bar = (folder / "bar.mid").string();
    const std::string sine = (folder / "sine.wav").string();
    std::string error;
    ASSERT_TRUE(cli::writeDemoMidi(bar, error)) << error;
    ASSERT_TRUE(cli::writeDemoWave(sine, cli::DemoTone{}, error)) << error;
    stepsInOneSession({{"new", dir},
                       {"add-track", project, "--kind", "Audio"},
                       {"import-audio", project, sine, "--track", "1", "--at", "0.5"},
                       {"add-track", project, "--kind", "MIDI"},
                       {"add-track", project, "--kind", "Marker"},
                       {"import-midi", project, bar}});
    ASSERT_FALSE(HasFailure());
    const test::Bytes stored = test::readBytes(project);
    for (int round = 0; round < 2; ++round) {
        PArrangement* document = open(project, true);
        ASSERT_NE(document, nullptr) << round;
        ASSERT_TRUE(save(document, project)) << round;
        EXPECT_EQ(test::readBytes(project), stored) << "round " << round;
        documents.pop_back();
        document->release();
    }
    EXPECT_TRUE(alerts.records().empty());
}

// A cluster whose stored lists hold what a damaged file might: a path where the streams go.
class ForeignListCluster : public AudioCluster {
public:
    explicit ForeignListCluster(const std::string& file)
    {
        substreams.setOwnershipMode(CmContainer::kModeShared);
        segments.setOwnershipMode(CmContainer::kModeOwned);
        auto* path = new FNPath(file.c_str(), kPathFile);
        substreams.add(path);
        path->release();
    }
    bool write(FArchive& archive) override
    {
        return AudioStream::write(archive) && substreams.writeElements(archive) && segments.writeElements(archive);
    }
    CmLinkedList substreams;
    CmLinkedList segments;
};

TEST_F(ReopenSaveTest, AProjectWhoseClusterListHoldsAForeignObjectIsRefused)
{
    const std::string dir = (folder / "Job").string();
    const std::string project = dir + "/Job.lpr";
    const std::string sine = (folder / "sine.wav").string();
    std::string error;
    ASSERT_TRUE(cli::writeDemoWave(sine, cli::DemoTone{}, error)) << error;
    stepsInOneSession({{"new", dir},
                       {"add-track", project, "--kind", "Audio"},
                       {"import-audio", project, sine, "--track", "1", "--at", "0.5"}});
    ASSERT_FALSE(HasFailure());
    PArrangement* document = open(project, true);
    ASSERT_NE(document, nullptr);
    auto* clip = dynamic_cast<PAudioClip*>(document->getRoot()->getPool()->getMediaAt(0, "PAudioClip"));
    ASSERT_NE(clip, nullptr);
    auto* foreign = new ForeignListCluster(sine);
    ASSERT_TRUE(clip->setStream(foreign, true));
    foreign->release();
    // The save reads back what it wrote: it refuses this project and keeps the old file.
    const test::Bytes before = test::readBytes(project);
    EXPECT_FALSE(save(document, project));
    EXPECT_EQ(test::readBytes(project), before);
    // Written past that check, as another program might have, the file is refused at open.
    auto* written = new FMemoryStream;
    written->byteOrder = 1;
    ASSERT_TRUE(PProjectFiles::writeContainer(*written, document));
    const test::Bytes damaged(written->getBuffer(), written->getBuffer() + written->getSize());
    written->release();
    test::writeBytes(project, damaged);
    // Only a file within the whole read-back's limit is read back whole; a larger one has
    // its structure checked, which this list passes, and is written as it stands.
    const auto size = int64_t(damaged.size());
    const struct {
        int64_t limit;
        bool saved;
    } limits[] = {{size + 1, false}, {size, false}, {size - 1, true}};
    for (const auto& c : limits) {
        SCOPED_TRACE(c.limit - size);
        PProjectFiles::instance().setWholeReadBackLimitForTesting(c.limit);
        const std::string copy = dir + "/Copy.lpr";
        EXPECT_EQ(save(document, copy), c.saved);
        EXPECT_EQ(std::filesystem::exists(copy), c.saved);
        if (c.saved)
            EXPECT_EQ(test::readBytes(copy), damaged);
        std::filesystem::remove(copy);
    }
    PProjectFiles::instance().setWholeReadBackLimitForTesting(PProjectFiles::kWholeReadBackLimit);

    for (const char* command : {"info", "add-track"}) {
        std::vector<std::string> arguments{command, project};
        if (std::string(command) == "add-track")
            arguments.insert(arguments.end(), {"--kind", "MIDI"});
        const test::CliRun run = cli(arguments);
        EXPECT_EQ(run.code, 2) << command << "\n" << run.err;
        EXPECT_NE(run.err.find("invalid project file \"" + project + "\""), std::string::npos) << run.err;
        EXPECT_EQ(test::readBytes(project), damaged) << command << " left the file as it was";
    }
}

// A MIDI track's effect record of another class (as a damaged file might hold): the track
// list would pass over the whole track, its parts and events with it, and a save would lose
// them; the project is refused, saying why, and the file stays as it was.
TEST_F(ReopenSaveTest, AProjectWhoseMidiEffectRecordCannotBeReadIsRefused)
{
    const std::string dir = (folder / "Job").string();
    const std::string project = dir + "/Job.lpr";
    stepsInOneSession({{"new", dir},
                       {"add-track", project, "--kind", "MIDI"},
                       {"add-track", project, "--kind", "MIDI"},
                       {"set-effect", project, "midi-insert:1:1", "Quantizer"}});
    ASSERT_FALSE(HasFailure());
    test::Bytes bytes = test::readBytes(project);
    // The effect's class name, as long as another class the project may hold.
    const std::string from = "ReGroover", to = "ChordData";
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    std::copy(to.begin(), to.end(), at);
    ASSERT_EQ(std::search(at + 1, bytes.end(), from.begin(), from.end()), bytes.end());
    test::writeBytes(project, bytes);

    for (const char* command : {"info", "add-track"}) {
        std::vector<std::string> arguments{command, project};
        if (std::string(command) == "add-track")
            arguments.insert(arguments.end(), {"--kind", "MIDI"});
        const test::CliRun run = cli(arguments);
        EXPECT_EQ(run.code, 2) << command << "\n" << run.out;
        EXPECT_NE(run.err.find("invalid project file \"" + project + "\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("ChordData"), std::string::npos) << run.err;
        EXPECT_EQ(test::readBytes(project), bytes) << command << " left the file as it was";
    }
}

}} // namespace
} // namespace lumetra
