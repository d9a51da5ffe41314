// Untrusted bytes as a MIDI file imported into a fresh project: files are exchanged
// between users and programs.
#include "midi/files/MidiFilesRegistration.h"
#include "midi/files/SmfImportReader.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    registerMidiFiles();
    std::vector<uint8_t> bytes(data, data + size);
    auto* root = new MRoot(nullptr, "Fuzz");
    root->setFlag(MRoot::kUnattached, false);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        SmfImportReader reader(stream, root, false);
        // Bounded so that a tiny input that claims many events stays quick.
        reader.setMaxTrackEvents(100000);
        (void)reader.readWhole();
    }
    stream->release();
    root->release();
    MProject::resetForTesting();
    return 0;
}
