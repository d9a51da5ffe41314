// A binary key commands file may come from anywhere: any bytes end in a clean load or a
// clean refusal, with every kept text within the record limit.
#include "framework/FrameworkRegistration.h"
#include "framework/GCommandManager.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerFramework(), true);
    (void)registered;
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    FBinaryArchive archive(&stream, false);
    GCommandManager manager;
    manager.findOrCreateCommand("File", "Save", UKeyCode('S', 0, UKeyCode::kCommand));
    manager.getCommand("Edit", "Undo");
    manager.read(archive);
    for (const auto* list : {&manager.getAssignments(), &manager.getPendingAssignments()})
        for (const GKeyCommand* record : *list)
            if (record->getCategory().length() >= GKeyCommand::kMaxTextLength ||
                record->getCommand().length() >= GKeyCommand::kMaxTextLength)
                std::abort();
    return 0;
}
