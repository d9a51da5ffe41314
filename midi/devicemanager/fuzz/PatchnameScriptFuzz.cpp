// Untrusted text as a patch-name script (users copy them from anywhere): whatever comes, a
// header read and a full read end cleanly, and whatever loads can be walked.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "midi/devicemanager/PSoundScript.h"

using namespace lumetra;

namespace {

int32_t walk(const PSoundScriptGroup& group, int32_t depth)
{
    int32_t count = 0;
    for (const auto& child : group.getChildren()) {
        if (auto* sub = dynamic_cast<const PSoundScriptGroup*>(child.get()))
            count += walk(*sub, depth + 1);
        else if (auto* patch = dynamic_cast<const PSoundScriptPatch*>(child.get()))
            count += int32_t(patch->keys.size()) + 1;
    }
    if (depth > PSoundScript::kMaxLevel)
        __builtin_trap();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PSoundScript header;
    header.readText(text, false);
    PSoundScript full;
    if (full.readText(text, true)) {
        for (int32_t i = 0; i < full.getRootGroupCount(); ++i)
            walk(*full.getRootGroup(i), 1);
        PSoundScript copy(full);
        (void)copy;
    } else if (full.getRootGroupCount() != 0 || !full.patches.empty()) {
        __builtin_trap(); // a failed read leaves no contents
    }
    return 0;
}
