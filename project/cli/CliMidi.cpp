// lumetra-cli midi P NAME: one MIDI function over the MIDI parts of a track (every MIDI
// track without --track) as one undoable step, its settings from --set as its dialog would
// give them; then saved. "Dissolve Part" splits those parts onto new tracks; "Merge Midi"
// merges the whole project's MIDI between two positions onto the track.
#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "editors/midieditors/functions/MMidiFunctionSettings.h"
#include "editors/midieditors/functions/MMidiNoteFunctions.h"
#include "editors/midieditors/functions/MMidiQuantizeFunctions.h"
#include "editors/midieditors/functions/MMidiTrackEdits.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "editors/midieditors/functions/MMidiOperations.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "transport/TGTransport.h"
#include "project/cli/CliProject.h"
#include "project/document/PAddTracks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <cstring>
#include <functional>
#include <vector>

namespace lumetra::cli {

namespace {

struct Values {
    int32_t velocity = 100;
    int32_t voices = 1;
    // The length snap of "Quantize Lengths" and "Fixed Lengths" (none: the project's MIDI
    // editor setting).
    std::optional<int32_t> lengthSnap;
    bool byPitch = false;
    bool eraseDestination = false;
    // "Auto Quantize": the quantize settings given, by key.
    std::vector<std::pair<std::string, int32_t>> quantize;
    // Set per run from the project.
    const PMidiLengthSnap* snap = nullptr;
    double fixedLength = 0.0;
};

// Runs over the chosen tracks as a whole, not part by part.
enum class Whole { kNo, kDissolve, kMerge };

// A --set key with the whole numbers it takes.
struct BoundedKey {
    const char* key;
    int32_t min;
    int32_t max;
};
// The settings that move the setup's grid, as the quantize panel bounds them; an "Auto
// Quantize" run quantizes again after setting them.
constexpr BoundedKey kQuantizeKeys[] = {
    {"Grid", 0, MGridQuantize::kMaxGrid},        {"Type", 0, MGridQuantize::kDotted},
    {"Swing", 0, 100},                           {"Magnetic Area", 0, 75},
    {"Tuplet", 1, MGridQuantize::kMaxTuplet},    {"Non Quantize", 0, 240},
};

// The settings a function keeps in its own section, bounded as its dialog bounds them (Velocity's
// Value 1 as its widest type, a ratio in percent, does).
constexpr BoundedKey kSectionKeys[] = {
    {"Amount", -127, 127},       {"Top Note", 0, 127},      {"Bottom Note", 0, 127},   {"Use Range", 0, 1},
    {"Type", 0, 2},              {"Value 1", -127, 300},    {"Value 2", 0, 127},       {"Minimum Ticks", 1, 10000},
    {"Minimum Velocity", 0, 127}, {"Use Ticks", 0, 1},      {"Use Velocity", 0, 1},    {"Combination", 0, 1},
};

const BoundedKey* findKey(const std::string& key, std::span<const BoundedKey> keys)
{
    for (const BoundedKey& known : keys)
        if (key == known.key)
            return &known;
    return nullptr;
}

// Puts the settings into the MIDI setup's grid quantize for the run; the swing counts only
// on a straight grid without a tuplet.
int applyQuantizeSettings(const Values& values)
{
    if (values.quantize.empty())
        return kExitDone;
    PMidiSetup& setup = PMidiSetup::get();
    auto* grid = dynamic_cast<MGridQuantize*>(setup.getQuantize());
    if (!grid)
        return failWith(kExitRefused, "the current quantize is a pattern, not a grid: its grid settings cannot be set");
    MGridQuantize changed(*grid);
    bool swing = false;
    std::optional<int32_t> nonQuantize;
    for (const auto& [key, number] : values.quantize) {
        if (key == "Grid") {
            changed.setGrid(int16_t(number));
        } else if (key == "Type") {
            changed.setType(int16_t(number));
        } else if (key == "Swing") {
            changed.setSwing(number / 100.0);
            swing = number > 0;
        } else if (key == "Magnetic Area") {
            changed.setMaxDiff(number / 100.0);
        } else if (key == "Tuplet") {
            changed.setTuplet(int16_t(number));
        } else {
            nonQuantize = number;
        }
    }
    if (swing && (changed.getType() != MGridQuantize::kStraight || changed.getTuplet() >= 2))
        return failWith(kExitUsage, "--set Swing needs a straight grid without a tuplet (Type=0, Tuplet=1)");
    setup.makeCurrentQuantize(changed);
    if (nonQuantize)
        setup.setNonQuantize(*nonQuantize);
    return kExitDone;
}

struct CliFunction {
    const char* name;
    // The settings section --set writes into (none: the named values below).
    const char* section;
    std::vector<const char*> keys;
    std::function<void(MidiFunctionScope&, const Values&)> run;
    Whole whole = Whole::kNo;
};

const std::vector<CliFunction>& functions()
{
    static const std::vector<CliFunction> table = {
        {"Quantize", nullptr, {}, [](MidiFunctionScope& s, const Values&) { quantizeNotes(s, false); }},
        // Quantizing goes from the notes' unquantized places, so the run replaces whatever
        // quantize an earlier one left; its step is named "Quantize".
        {"Auto Quantize", nullptr, {"Grid", "Type", "Swing", "Magnetic Area", "Tuplet", "Non Quantize"},
         [](MidiFunctionScope& s, const Values&) { quantizeNotes(s, false); }},
        {"Iterative Quantize", nullptr, {}, [](MidiFunctionScope& s, const Values&) { quantizeNotes(s, true); }},
        {"Quantize Ends", nullptr, {}, [](MidiFunctionScope& s, const Values&) { quantizeEnds(s); }},
        {"Quantize Lengths", nullptr, {"Length Snap"},
         [](MidiFunctionScope& s, const Values& v) { quantizeLengths(s, *v.snap); }},
        {"Undo Quantize", nullptr, {}, [](MidiFunctionScope& s, const Values&) { undoQuantize(s); }},
        {"Freeze Quantize", nullptr, {}, [](MidiFunctionScope& s, const Values&) { freezeQuantize(s); }},
        {"Legato", nullptr, {}, [](MidiFunctionScope& s, const Values&) { legato(s); }},
        {"Fixed Lengths", nullptr, {"Length Snap"},
         [](MidiFunctionScope& s, const Values& v) {
             fixLengths(s, ticksInNodeDomain(s.root(), v.fixedLength, s.node()));
         }},
        {"Delete Doubles", nullptr, {}, [](MidiFunctionScope& s, const Values&) { deleteDoubles(s); }},
        {"Delete Controllers", nullptr, {}, [](MidiFunctionScope& s, const Values&) { deleteControllers(s); }},
        {"Transpose", kTransposeSection, {"Amount", "Top Note", "Bottom Note", "Use Range"},
         [](MidiFunctionScope& s, const Values&) { transposeNotes(s); }},
        {"Velocity", kVelocitySection, {"Type", "Value 1", "Value 2"},
         [](MidiFunctionScope& s, const Values&) { changeVelocity(s); }},
        {"Delete Notes", kRemoveNotesSection,
         {"Minimum Ticks", "Minimum Velocity", "Use Ticks", "Use Velocity", "Combination"},
         [](MidiFunctionScope& s, const Values&) { deleteNotes(s); }},
        {"Fixed Velocity", nullptr, {"Velocity"}, [](MidiFunctionScope& s, const Values& v) { fixVelocity(s, v.velocity); }},
        {"Restrict Polyphony", nullptr, {"Voices"},
         [](MidiFunctionScope& s, const Values& v) { restrictPolyphony(s, v.voices); }},
        {"Pedals To Note Length", nullptr, {}, [](MidiFunctionScope& s, const Values&) { pedalsToNoteLength(s); }},
        {"Reverse", nullptr, {}, [](MidiFunctionScope& s, const Values&) { reverseEvents(s); }},
        {"Delete Overlaps (mono)", nullptr, {}, [](MidiFunctionScope& s, const Values&) { deleteOverlaps(s, 1); }},
        {"Delete Overlaps (poly)", nullptr, {}, [](MidiFunctionScope& s, const Values&) { deleteOverlaps(s, 0); }},
        // Only on tracks that use a drum map, each with its track's.
        {"O-Note Conversion", nullptr, {},
         [](MidiFunctionScope& s, const Values&) {
             if (const PDrumMap* map = trackDrumMap(&s.context()))
                 convertONotes(s, *map);
         }},
        {"Dissolve Part", nullptr, {"Separate Pitches"}, nullptr, Whole::kDissolve},
        {"Merge Midi", nullptr, {"Erase Destination"}, nullptr, Whole::kMerge},
        // The logical editor's current preset (the default one in a fresh program), as the
        // MIDI menu runs it.
        {"Logical Preset", nullptr, {}, [](MidiFunctionScope& s, const Values&) { applyLogicalPreset(&s); }},
    };
    return table;
}

const CliFunction* findFunction(const std::string& name)
{
    for (const CliFunction& function : functions())
        if (name == function.name)
            return &function;
    return nullptr;
}

std::string names()
{
    std::string list;
    for (const CliFunction& function : functions())
        list += std::string(list.empty() ? "" : ", ") + function.name;
    return list;
}

// --set KEY=VALUE: a key the function knows, with a whole number in its range.
int takeSettings(const CliOptions& options, const CliFunction& function, Values& values)
{
    for (const auto& [key, value] : options.controls) {
        const bool known = std::any_of(function.keys.begin(), function.keys.end(),
                                       [&key = key](const char* k) { return key == k; });
        if (!known) {
            // Built by appending: the optimiser warns of a temporary's bound in a chain of +.
            std::string said = "\"";
            said += function.name;
            said += "\" has no setting \"";
            said += key;
            said += '"';
            if (!function.keys.empty()) {
                said += " (it takes ";
                said += function.keys[0];
                if (function.keys.size() > 1)
                    said += ", ...";
                said += ')';
            }
            return failWith(kExitUsage, said);
        }
        if (value != std::floor(value))
            return failWith(kExitUsage, "--set " + key + " takes a whole number, not " + std::to_string(value));
        // Every key's bounds lie well inside: a number beyond is refused by them.
        const int32_t number = int32_t(std::clamp(value, -1e9, 1e9));
        // A function's own section first: its keys may share a name with a quantize one
        // (Velocity's "Type").
        const BoundedKey* bounded = findKey(key, function.section ? std::span<const BoundedKey>(kSectionKeys)
                                                                  : std::span<const BoundedKey>(kQuantizeKeys));
        if (bounded && (number < bounded->min || number > bounded->max))
            return failWith(kExitUsage, "--set " + key + " takes " + std::to_string(bounded->min) + " to " +
                                            std::to_string(bounded->max));
        if (function.section) {
            FDefaultPool::getSection(function.section, 0, true)->setInt(key.c_str(), number);
        } else if (bounded) {
            values.quantize.emplace_back(key, number);
        } else if (key == "Velocity") {
            if (number < 0 || number > 127)
                return failWith(kExitUsage, "--set Velocity takes 0 to 127");
            values.velocity = number;
        } else if (key == "Voices") {
            if (number < 1 || number > 100)
                return failWith(kExitUsage, "--set Voices takes 1 to 100");
            values.voices = number;
        } else if (key == "Length Snap") {
            if (number < 0 || number > PMidiLengthSnap::kMaxSetting)
                return failWith(kExitUsage, "--set Length Snap takes 0 (linked to the quantize) to 24");
            values.lengthSnap = number;
        } else if (number != 0 && number != 1) {
            return failWith(kExitUsage, "--set " + key + " takes 0 or 1");
        } else if (key == "Separate Pitches") {
            values.byPitch = number == 1;
        } else {
            values.eraseDestination = number == 1;
        }
    }
    return kExitDone;
}

// The track's MIDI parts with contents, in track order.
std::vector<MMidiPartEvent*> midiParts(MMidiTrackEvent* track)
{
    std::vector<MMidiPartEvent*> found;
    MDataNode* node = track->getNode();
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(i)); part && part->getNode())
            found.push_back(part);
    return found;
}

// The parts of the tracks that split the chosen way, dissolved as one step.
bool dissolve(const std::vector<MMidiTrackEvent*>& tracks, bool byPitch, const std::string& name, MRoot* root,
              int32_t& parts)
{
    std::vector<MMidiPartEvent*> splitting;
    for (MMidiTrackEvent* track : tracks) {
        MDataNode* node = track->getNode();
        for (int32_t i = 0; node && i < node->getEventCount(); ++i)
            if (auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(i))) {
                const DissolveChoices choices = dissolveChoices(*part);
                if (byPitch ? choices.pitches : choices.channels)
                    splitting.push_back(part);
            }
    }
    parts = int32_t(splitting.size());
    MMacroCommand* macro = makeDissolveCommand(splitting, !byPitch);
    if (!macro)
        return false;
    macro->perform(name.c_str(), root);
    macro->release();
    return true;
}

// The merge onto the track (the one selected for the run), or onto a new MIDI track.
int merge(MMidiTrackEvent* destination, double left, double right, bool erase, const std::string& name, MRoot* root,
          bool& changed)
{
    MEditTransaction transaction(root);
    // The caller has put left before right: the merge fails only without MIDI tracks.
    if (!mergeLoop(root, destination, left, right, erase, transaction))
        return failWith(kExitRefused, "the project has no MIDI track to merge");
    changed = !transaction.isEmpty();
    if (changed)
        transaction.commit(name.c_str());
    return kExitDone;
}

// Runs the function over every MIDI part of the tracks (only the one counted from 1 when
// given), all events considered, collecting into the transaction; answers the parts run.
int32_t runOverParts(MRoot* root, const std::vector<MMidiTrackEvent*>& tracks, std::optional<int32_t> only,
                     MEditTransaction& transaction, const std::function<void(MidiFunctionScope&)>& run)
{
    int32_t parts = 0;
    Held<MEditContext> top(new MEditContext(root, root->getNode()));
    for (MMidiTrackEvent* track : tracks) {
        Held<MEditContext> frame(new MEditContext(top.get(), track));
        // The track's parts as they stand before the run: copies may add new ones.
        const std::vector<MMidiPartEvent*> found = midiParts(track);
        for (size_t i = 0; i < found.size(); ++i) {
            if (only && int32_t(i) + 1 != *only)
                continue;
            Held<MEditContext> inside(new MEditContext(frame.get(), found[i]));
            MidiFunctionScope scope(transaction, *inside, *found[i], false, nullptr);
            run(scope);
            ++parts;
        }
    }
    return parts;
}

} // namespace

int commandMidi(const CliOptions& options, CliSession& session)
{
    const std::string& name = options.operands[1];
    const CliFunction* function = findFunction(name);
    if (!function)
        return failWith(kExitUsage, "no MIDI function \"" + name + "\"; lumetra-cli runs " + names());
    Values values;
    if (const int taken = takeSettings(options, *function, values); taken != kExitDone)
        return taken;
    const bool logical = name == "Logical Preset";
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    if (const int set = applyQuantizeSettings(values); set != kExitDone)
        return set;
    MRoot* root = project.root();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    std::vector<MMidiTrackEvent*> chosen;
    if (options.track) {
        const int32_t number = *options.track;
        MTrackEvent* found = nullptr;
        if (const int said = findTrack(root, number, found); said != kExitDone)
            return said;
        auto* midi = dynamic_cast<MMidiTrackEvent*>(found);
        if (!midi)
            return failWith(kExitRefused, "track " + std::to_string(number) + " is not a MIDI track");
        chosen.push_back(midi);
    } else {
        for (MTrackEvent* track : tracks)
            if (auto* midi = dynamic_cast<MMidiTrackEvent*>(track))
                chosen.push_back(midi);
    }

    int32_t parts = 0;
    bool changed = false;
    switch (function->whole) {
    case Whole::kDissolve:
        changed = dissolve(chosen, values.byPitch, name, root, parts);
        break;
    case Whole::kMerge: {
        double left = gTransport().getLeftLocator().getValue();
        double right = gTransport().getRightLocator().getValue();
        if (options.from || options.to) {
            if (!options.from || !options.to || *options.from < 0.0 || *options.from >= *options.to)
                return failWith(kExitUsage, "Merge Midi takes --from S and --to S, from before to");
            left = *options.from;
            right = *options.to;
        } else if (left > right) {
            return failWith(kExitRefused, "the project's left locator lies after its right one; give --from and --to");
        }
        const int merged = merge(options.track ? chosen.front() : nullptr, left, right, values.eraseDestination,
                                 name, root, changed);
        if (merged != kExitDone)
            return merged;
        parts = changed ? 1 : 0;
        break;
    }
    case Whole::kNo: {
        PMidiLengthSnap ownSnap;
        if (std::find(function->keys.begin(), function->keys.end(), std::string_view("Length Snap")) !=
            function->keys.end()) {
            if (values.lengthSnap)
                ownSnap.setSetting(int16_t(*values.lengthSnap));
            values.snap = values.lengthSnap ? &ownSnap : projectLengthSnap(root);
            if (!values.snap)
                values.snap = &ownSnap;
            values.fixedLength = values.snap->apply(0.0, *projectBars(root), 0.0);
        }
        MEditTransaction transaction(root);
        parts = runOverParts(root, chosen, std::nullopt, transaction,
                             [&](MidiFunctionScope& scope) { function->run(scope, values); });
        if (logical)
            applyLogicalPreset(nullptr);
        changed = !transaction.isEmpty();
        if (changed)
            transaction.commit(name == "Auto Quantize" ? "Quantize" : name.c_str());
        break;
    }
    }
    // Nothing changed: no step was made and the file stays as it was.
    if (changed)
        if (const int saved = saveProject(project); saved != kExitDone)
            return saved;
    printText(options, name + ": " + std::to_string(parts) + (parts == 1 ? " part" : " parts") +
                           (changed ? ", changed" : ", unchanged"));
    printJson(options, "{\"function\":" + jsonString(name) + ",\"parts\":" + std::to_string(parts) +
                           ",\"changed\":" + (changed ? "true" : "false") + "}");
    return kExitDone;
}

} // namespace lumetra::cli

namespace lumetra::cli {

int commandLogical(const CliOptions& options, CliSession& session)
{
    if (!options.track || !options.condition || !options.function)
        return failWith(kExitUsage, "logical takes --track N, --condition TEXT and --function F (--part M and "
                                    "--action TEXT when wanted)");
    Held<logicalPreset> preset(new logicalPreset);
    preset->function->setValue(*options.function);
    if (!preset->parseConditions(options.condition->c_str()))
        return failWith(kExitUsage, "--condition does not read as a condition script: \"" + *options.condition + "\"");
    preset->updateKindHint();
    if (!preset->normalizeBrackets())
        return failWith(kExitUsage, "--condition opens and closes a different number of brackets: \"" +
                                        *options.condition + "\"");
    if (options.action && !preset->parseActions(options.action->c_str()))
        return failWith(kExitUsage, "--action does not read as an action script (it begins with its first word): \"" +
                                        *options.action + "\"");
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    MTrackEvent* found = nullptr;
    if (const int said = findTrack(root, *options.track, found); said != kExitDone)
        return said;
    auto* track = dynamic_cast<MMidiTrackEvent*>(found);
    if (!track)
        return failWith(kExitRefused, "track " + std::to_string(*options.track) + " is not a MIDI track");
    const size_t count = midiParts(track).size();
    if (options.part && size_t(*options.part) > count)
        return failWith(kExitUsage, "track " + std::to_string(*options.track) + " has " + std::to_string(count) +
                                        (count == 1 ? " MIDI part" : " MIDI parts") + ", not " +
                                        std::to_string(*options.part));
    // The run is the program's "Logical Preset" over this preset; the current one comes back.
    logicalPreset*& current = leCurrentPreset();
    logicalPreset* previous = current;
    current = preset.get();
    current->retain();
    MEditTransaction transaction(root);
    const int32_t parts = runOverParts(root, {track}, options.part, transaction,
                                       [](MidiFunctionScope& scope) { applyLogicalPreset(&scope); });
    applyLogicalPreset(nullptr);
    if (current)
        current->release();
    current = previous;
    const bool changed = !transaction.isEmpty();
    if (changed) {
        transaction.commit("Logical Preset");
        if (const int saved = saveProject(project); saved != kExitDone)
            return saved;
    }
    printText(options, "logical: " + std::to_string(parts) + (parts == 1 ? " part" : " parts") +
                           (changed ? ", changed" : ", unchanged"));
    printJson(options, "{\"parts\":" + std::to_string(parts) + ",\"changed\":" + (changed ? "true" : "false") + "}");
    return kExitDone;
}

} // namespace lumetra::cli
