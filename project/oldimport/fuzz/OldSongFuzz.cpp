// Untrusted bytes as an old song and as an old arrangement imported into a fresh project,
// whose first activation then applies the song's setup: such files come from other
// people's machines.
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "model/MFolderTrack.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/oldimport/PSongMixer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace lumetra;

// A mixer whose states are one word each (-1 cannot be read), so that the setup's walk
// reaches every block the bytes name.
class WordMixer : public PSongMixer {
public:
    static int32_t word(FArchive& archive)
    {
        int32_t value = -1;
        return archive.getStream() && archive.getStream()->readInt32(value) ? value : -1;
    }
    bool readMixerState(FArchive& archive) override { return word(archive) != -1; }
    bool readChannelState(FArchive& archive, MTrackEvent*) override { return word(archive) != -1; }
    void setMixerSwitch(bool) override {}
    MTrackEvent* readGroupChannel(FArchive& archive, MRoot* root, int32_t) override
    {
        if (word(archive) == -1 || !root->getNode())
            return nullptr;
        auto* group = new MFolderTrack(root, "Group");
        root->getNode()->addEvent(group);
        return group;
    }
    bool readGroupPartner(FArchive& archive, MTrackEvent*) override { return word(archive) != -1; }
    bool applyEffectRecord(const PSongEffectRecord& record, FArchive& archive, MTrackEvent*) override
    {
        // Takes half of the bank when it can, so that the caller's stepping is tried too.
        if (record.dataLength % 2)
            return false;
        std::vector<uint8_t> bank(size_t(record.dataLength / 2));
        return archive.getStream() && archive.getStream()->readBytes(bank.data(), int64_t(bank.size()));
    }
    bool readFinalEffect(FArchive& archive) override { return word(archive) != -1; }
};

PSongMixer* makeWordMixer() { return new WordMixer; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    registerOldImport();
    PSongMixer::setMaker(&makeWordMixer);
    std::vector<uint8_t> bytes(data, data + size);
    for (int32_t kind : {int32_t(PLumetraSongFilter::kSong), int32_t(PLumetraSongFilter::kArrangement)}) {
        auto* root = new MRoot(nullptr, "Fuzz");
        root->setFlag(MRoot::kUnattached, false);
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        auto* filter = new PLumetraSongFilter(kind);
        filter->setStream(stream);
        (void)filter->importTo(root);
        filter->release();
        stream->release();
        MProject::instance().activateRoot(root);
        MProject::instance().removeRoot(root);
        root->release();
        MProject::resetForTesting();
    }
    return 0;
}
