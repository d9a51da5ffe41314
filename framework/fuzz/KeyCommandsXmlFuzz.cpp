// The key commands XML file ("Key Commands.xml") is outside input once a user copies it
// from elsewhere: any bytes end in a clean read or a clean refusal, and every key the read
// assigns is a key a user could press.
#include "framework/FrameworkRegistration.h"
#include "foundation/object/FArchive.h"
#include "framework/GCommandManager.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerFramework(), true);
    (void)registered;
    GCommandManager manager;
    manager.findOrCreateCommand("File", "Save", UKeyCode('S', 0, UKeyCode::kCommand));
    manager.getCommand("Edit", "Undo");
    {
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        FXmlArchive archive(&stream, false);
        auto* tree = new FAttributes();
        if (archive.parseElement("KeyCommands", *tree))
            manager.loadAttributes(*tree);
        tree->release();
    }
    for (const GKeyCommand* assignment : manager.getAssignments()) {
        const UKeyCode& key = assignment->getKey();
        if (key.virtualKey >= UKeyCode::kNamedKeyCount)
            std::abort();
    }
    FArchive::releaseKeptObjects();
    return 0;
}
