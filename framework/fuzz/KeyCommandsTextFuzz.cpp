// A key commands text file is outside input: any bytes end in a clean read or a clean
// refusal, and every key the read assigns is a key a user could press.
#include "framework/FrameworkRegistration.h"
#include "framework/GCommandEditorView.h"
#include "framework/GCommandManager.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerFramework(), true);
    (void)registered;
    GCommandManager manager;
    manager.findOrCreateCommand("File", "Save", UKeyCode('S', 0, UKeyCode::kCommand));
    manager.getCommand("Edit", "Undo");
    readKeyCommandsText(manager, std::string_view(reinterpret_cast<const char*>(data), size));
    for (const GKeyCommand* assignment : manager.getAssignments()) {
        const UKeyCode& key = assignment->getKey();
        if ((key.character == 0 && key.virtualKey == 0) || key.virtualKey >= UKeyCode::kNamedKeyCount)
            std::abort();
    }
    return 0;
}
