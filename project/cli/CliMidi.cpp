// lumetra-cli midi P NAME: one MIDI function over the MIDI parts of a track (every MIDI
// track without --track) as one undoable step, its settings from --set as its dialog would
// give them; then saved.
#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "editors/midieditors/functions/MMidiFunctionSettings.h"
#include "editors/midieditors/functions/MMidiNoteFunctions.h"
#include "editors/midieditors/functions/MMidiQuantizeFunctions.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "project/cli/CliProject.h"
#include "project/document/PAddTracks.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace lumetra::cli {

namespace {

struct Values {
    int32_t velocity = 100;
    int32_t voices = 1;
};

struct CliFunction {
    const char* name;
    // The settings section --set writes into (none: the named values below).
    const char* section;
    std::vector<const char*> keys;
    std::function<void(MidiFunctionScope&, const Values&)> run;
};

const std::vector<CliFunction>& functions()
{
    static const std::vector<CliFunction> table = {
        {"Quantize", nullptr, {}, [](MidiFunctionScope& s, const Values&) { quantizeNotes(s, false); }},
        {"Iterative Quantize", nullptr, {}, [](MidiFunctionScope& s, const Values&) { quantizeNotes(s, true); }},
        {"Quantize Ends", nullptr, {}, [](MidiFunctionScope& s, const Values&) { quantizeEnds(s); }},
        {"Undo Quantize", nullptr, {}, [](MidiFunctionScope& s, const Values&) { undoQuantize(s); }},
        {"Freeze Quantize", nullptr, {}, [](MidiFunctionScope& s, const Values&) { freezeQuantize(s); }},
        {"Legato", nullptr, {}, [](MidiFunctionScope& s, const Values&) { legato(s); }},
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
                                       [&](const char* k) { return key == k; });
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
        if (value != std::floor(value) || value < -127.0 || value > 10000.0)
            return failWith(kExitUsage, "--set " + key + " takes a whole number, not " + std::to_string(value));
        const int32_t number = int32_t(value);
        if (function.section) {
            FDefaultPool::getSection(function.section, 0, true)->setInt(key.c_str(), number);
        } else if (key == "Velocity") {
            if (number < 0 || number > 127)
                return failWith(kExitUsage, "--set Velocity takes 0 to 127");
            values.velocity = number;
        } else if (key == "Voices") {
            if (number < 1 || number > 100)
                return failWith(kExitUsage, "--set Voices takes 1 to 100");
            values.voices = number;
        }
    }
    return kExitDone;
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
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    std::vector<MMidiTrackEvent*> chosen;
    if (options.track) {
        const int32_t number = *options.track;
        if (number < 1 || size_t(number) > tracks.size())
            return failWith(kExitUsage, "there is no track " + std::to_string(number) + "; the project has " +
                                            std::to_string(tracks.size()) + " tracks");
        auto* midi = dynamic_cast<MMidiTrackEvent*>(tracks[size_t(number - 1)]);
        if (!midi)
            return failWith(kExitRefused, "track " + std::to_string(number) + " is not a MIDI track");
        chosen.push_back(midi);
    } else {
        for (MTrackEvent* track : tracks)
            if (auto* midi = dynamic_cast<MMidiTrackEvent*>(track))
                chosen.push_back(midi);
    }

    MEditTransaction transaction(root);
    Held<MEditContext> top(new MEditContext(root, root->getNode()));
    int32_t parts = 0;
    for (MMidiTrackEvent* track : chosen) {
        Held<MEditContext> frame(new MEditContext(top.get(), track));
        MDataNode* node = track->getNode();
        for (int32_t i = 0; node && i < node->getEventCount(); ++i) {
            auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(i));
            if (!part || !part->getNode())
                continue;
            Held<MEditContext> inside(new MEditContext(frame.get(), part));
            MidiFunctionScope scope(transaction, *inside, *part, false, nullptr);
            function->run(scope, values);
            ++parts;
        }
    }
    const bool changed = !transaction.isEmpty();
    if (changed)
        transaction.commit(name.c_str());
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printText(options, name + ": " + std::to_string(parts) + (parts == 1 ? " part" : " parts") +
                           (changed ? ", changed" : ", unchanged"));
    printJson(options, "{\"function\":" + jsonString(name) + ",\"parts\":" + std::to_string(parts) +
                           ",\"changed\":" + (changed ? "true" : "false") + "}");
    return kExitDone;
}

} // namespace lumetra::cli
