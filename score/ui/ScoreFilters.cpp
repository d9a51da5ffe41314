/*
 * Keeps the list of score display filters and switches them. startup builds the list from a fixed
 * table and gets a command for each row under the same key; shutdown empties it. A filter's state
 * is not in its descriptor but in one bit of the global status set's unvisible field, where,
 * despite that name, a set bit means shown. Pointers from at and find last until the next startup
 * or shutdown.
 */
#include "score/ui/ScoreFilters.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommandManager.h"
#include "score/settings/ScSettingsSets.h"

namespace lumetra {

namespace {

// The title and label are English and are translated at start-up. The bit is a position in a
// 16-bit field, so it must lie in 0..15 and be unique, or two filters would switch together.
struct FilterRow {
    const char* key;
    const char* title;
    const char* label;
    int16_t bit;
};
// The size is fixed by kCount: a row too many does not compile, while a missing one would leave an
// entry with null texts for startup to read.
constexpr FilterRow kFilterRows[ScoreFilters::kCount] = {
    {"barhandles", "Toggle Filter: Bar Handles", "Bar Handles", 9},
    {"hidden notes", "Toggle Filter: Hidden Notes", "Hidden Notes", 11},
    {"hide", "Toggle Filter: Hide", "Hide", 3},
    {"quant", "Toggle Filter: Quantize", "Quantize", 0},
    {"layout", "Toggle Filter: Layout Tool", "Layout Tool", 1},
    {"group", "Toggle Filter: Grouping", "Grouping", 2},
    {"cut", "Toggle Filter: Cutflag", "Cutflag", 8},
    {"splitrest", "Toggle Filter: Split Rests", "Split Rests", 5},
    {"stems", "Toggle Filter: Stems/Beams", "Stems/Beams", 4},
    // The project's markers in the score: their bit had no item, so they never showed.
    {"markers", "Toggle Filter: Markers", "Markers", 12},
};

// The descriptors are held by pointer, so those handed out stay in place while the list grows.
std::vector<std::unique_ptr<ScFilterDescriptor>>& filterList()
{
    static std::vector<std::unique_ptr<ScFilterDescriptor>> list;
    return list;
}

const char* translated(const char* english) { return UTranslator::instance().translate(english); }

// Wraps shutdown, which returns nothing, in the bool result the exit hook takes.
bool stopFilters()
{
    ScoreFilters::shutdown();
    return true;
}

} // namespace

int32_t ScoreFilters::count() { return int32_t(filterList().size()); }

const ScFilterDescriptor* ScoreFilters::at(int32_t index)
{
    return index >= 0 && index < count() ? filterList()[size_t(index)].get() : nullptr;
}

const ScFilterDescriptor* ScoreFilters::find(const char* key)
{
    if (!key)
        return nullptr;
    for (const auto& filter : filterList())
        if (filter->key.compare(key) == 0)
            return filter.get();
    return nullptr;
}

bool ScoreFilters::isShown(const ScFilterDescriptor& filter)
{
    // Read as unsigned to keep the sign out of the shift. With the value 8 only bit 3 is set, so
    // just the filter with bit 3 is shown.
    return (uint16_t(ScStatusSet::global().unvisible) >> filter.bit) & 1u;
}

bool ScoreFilters::toggle(const ScFilterDescriptor& filter)
{
    ScStatusSet& status = ScStatusSet::global();
    // Flips this one bit and leaves the others: 0x0008 with bit 9 becomes 0x0208. Nothing is
    // redrawn here.
    status.unvisible = int16_t(uint16_t(status.unvisible) ^ (1u << filter.bit));
    return isShown(filter);
}

bool ScoreFilters::startup()
{
    auto& list = filterList();
    // Running again replaces the list instead of doubling it.
    list.clear();
    GCommandManager& commands = GCommandManager::instance();
    for (const FilterRow& row : kFilterRows) {
        // The texts are translated now, so a later change of language shows only after another
        // startup. The descriptor comes first because the command takes its title from it.
        list.push_back(std::make_unique<ScFilterDescriptor>(row.key, translated(row.title), translated(row.label), row.bit));
        commands.getCommand(kCategory, row.key, list.back()->title.text());
    }
    return true;
}

void ScoreFilters::shutdown() { filterList().clear(); }

void registerScoreFilterClasses()
{
    registerClass<ScFilterDescriptor>(CmObject::classRecord(), &createDefaultInstance<ScFilterDescriptor>);
    // As local statics the two hooks are made once, however often this function is called.
    static FInitializer start(&ScoreFilters::startup, "FilterCommand", nullptr, FHookScope::kProgram);
    static FTerminator stop(&stopFilters, "FilterCommand", FHookScope::kProgram);
    (void)start;
    (void)stop;
}

} // namespace lumetra
