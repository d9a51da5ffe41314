#pragma once
// The display filters of the score: which of the normally hidden markers and handles the
// score draws is one bit each of the status set's "Unvisible" word. Every filter is a command
// of the category "Scores Statusbar" (so that a key can be given to it) and an item of the
// "Show" menu; performing it toggles its bit.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class ScFilterDescriptor : public CmObject {
    LUMETRA_DECLARE_CLASS(ScFilterDescriptor, CmObject)
public:
    ScFilterDescriptor() = default;
    ScFilterDescriptor(const char* key, const char* title, const char* label, int16_t bit)
        : key(key), title(title), label(label), bit(bit)
    {
    }
    CmObject* clone() const override { return new ScFilterDescriptor(*this); }

    // The key is also the command's name; title and label are translated.
    CmStr key;
    CmStr title;
    CmStr label;
    // The filter's bit in "Unvisible".
    int16_t bit = 0;
};

class ScoreFilters {
public:
    static constexpr const char* kCategory = "Scores Statusbar";
    static constexpr int32_t kCount = 10;

    // The ten descriptors in their menu order; empty before start-up and after shut-down.
    static int32_t count();
    static const ScFilterDescriptor* at(int32_t index);
    // The descriptor of a command name; none.
    static const ScFilterDescriptor* find(const char* key);
    // Whether the status set's "Unvisible" shows the filter's markers.
    static bool isShown(const ScFilterDescriptor& filter);
    // Inverts the filter's bit of the global status set; answers the new state.
    static bool toggle(const ScFilterDescriptor& filter);

    // The start-up step: the descriptors (translated now) and their commands.
    static bool startup();
    // The shut-down step: the descriptors go; the commands stay with the command manager.
    static void shutdown();
};

void registerScoreFilterClasses();

} // namespace lumetra
