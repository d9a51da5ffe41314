// Untrusted bytes as the score panels' records, as the settings file holds them (a list of
// records through the settings' class filter) or as a window layout does (an attribute tree
// whose "String" members become the records); the first byte picks which. Whatever is read,
// every record afterwards is a record, and a record read whole writes back as it was read.
#include "foundation/containers/CmArray.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/ui/ScorePanels.h"
#include "score/ui/ScoreUiRegistration.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerScoreUi(), true);
    (void)registered;
    if (size < 1)
        return 0;
    const bool layout = (data[0] & 1) != 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    static const FClassAllowList settingsClasses{"CmString", "CmArray", "IDString"};
    archive.setClassFilter(&settingsClasses);
    if (layout) {
        FAttributes attributes;
        (void)attributes.read(archive);
        loadScorePanelStates(attributes);
        CmArray& states = scorePanelStates();
        for (int32_t i = 0; i < states.getCount(); ++i)
            if (!dynamic_cast<IDString*>(states.at(i)) || static_cast<IDString*>(states.at(i))->open != 1)
                std::abort();
        FAttributes again;
        saveScorePanelStates(again);
        states.removeAll();
        return 0;
    }
    CmObject* read = archive.readObject("CmArray", true);
    auto* list = dynamic_cast<CmArray*>(read);
    for (int32_t i = 0; list && i < list->getCount(); ++i) {
        auto* state = dynamic_cast<IDString*>(list->at(i));
        if (!state)
            continue;
        // Written and read again, a record is the same.
        FMemoryStream out;
        {
            FBinaryArchive writer(&out, true);
            if (!state->write(writer))
                std::abort();
        }
        FMemoryStream in(out.getBuffer(), out.getSize());
        FBinaryArchive reader(&in, false);
        IDString copy;
        if (!copy.read(reader) || copy.number != state->number || copy.open != state->open ||
            !(copy.position == state->position) || !(copy.size == state->size) ||
            copy.getStr().compare(state->getStr()) != 0)
            std::abort();
    }
    if (read)
        read->release();
    return 0;
}
