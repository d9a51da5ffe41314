// lumetra-cli process: one offline process of the "Audio Process" category over the clip
// range an audio event plays, its dialog's controls answered from --set, performed as one
// undoable step and saved with the project.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"
#include "audio/processing/signal/PConvolutionSetup.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/text/UTranslator.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "persistence/files/FPath.h"
#include "project/cli/CliProject.h"
#include "project/document/PAddTracks.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace lumetra::cli {

namespace {

// A control's value as a user types it: no trailing zeros, no exponent for its ranges.
std::string decimalText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

} // namespace

int commandProcess(const CliOptions& options, CliSession& session)
{
    const std::string& name = options.operands[1];
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    const int32_t number = *options.track;
    MTrackEvent* track = nullptr;
    if (const int found = findTrack(root, number, track); found != kExitDone)
        return found;
    MDataNode* node = track->getNode();
    const int32_t index = *options.event;
    if (!node || index > node->getEventCount())
        return failWith(kExitUsage, "track " + std::to_string(number) + " has no event " + std::to_string(index));
    auto* event = dynamic_cast<MAudioEvent*>(node->getEvent(index - 1));
    PAudioClip* clip = event ? event->getClip() : nullptr;
    if (!clip || !clip->getAudio())
        return failWith(kExitRefused, "event " + std::to_string(index) + " of track " + std::to_string(number) +
                                          " is not an audio event with audio");
    if (clip->hasMediaFlag(PAudioClip::kAccessorOpen))
        return failWith(kExitRefused, "the clip of event " + std::to_string(index) + " is being changed");

    // The range: seconds in the event, the whole event by default, within the clip.
    const double rate = clip->getSampleRate();
    const double eventFrames = event->getLength();
    const int64_t offset = int64_t(event->getOffset());
    const int64_t first = offset + (options.from ? int64_t(*options.from * rate) : 0);
    int64_t end = offset + (options.to ? int64_t(*options.to * rate) : int64_t(eventFrames));
    end = std::min<int64_t>({end, offset + int64_t(eventFrames), clip->getLength()});
    if (first < 0 || first >= end)
        return failWith(kExitUsage, "the range lies outside event " + std::to_string(index));
    if (end - first > INT32_MAX || first > INT32_MAX)
        return failWith(kExitRefused, "the range is longer than a process can take");

    Held<CmObject> made(FComponentManager::createComponent(nullptr, "Audio Process", name.c_str()));
    auto* process = dynamic_cast<PAudioProcess*>(made.get());
    if (!process)
        return failWith(kExitUsage, "there is no audio process \"" + name + "\"");
    process->setSource(clip);
    process->setStart(int32_t(first));
    process->setLength(int32_t(end - first));
    std::unique_ptr<PAudioSetup> setup(process->createSetup());
    if (options.file) {
        // The file is read as audio only, like a file chosen in the dialog.
        auto* convolution = dynamic_cast<PConvolutionSetup*>(setup.get());
        if (!convolution)
            return failWith(kExitUsage, "\"" + name + "\" reads no file");
        if (const int refused = refuseNonFileInput(*options.file); refused != kExitDone)
            return refused;
        // Held: the clip's file keeps the path it was made from.
        Held<FNPath> path(new FNPath(options.file->c_str(), kPathFile));
        if (!convolution->loadImpulse(*path))
            return failWith(kExitRefused, "\"" + *options.file + "\" is no audio file of at most 12 seconds");
    }
    // In the order given: a control's range may follow one set before it.
    for (const auto& [control, value] : options.controls) {
        if (!setup || !setup->hasControl(control))
            return failWith(kExitUsage, "\"" + name + "\" has no control \"" + control + "\"");
        if (!setup->isEnabled(control))
            return failWith(kExitUsage, "\"" + control + "\" of \"" + name + "\" is not available with these settings");
        double low = 0.0, high = 0.0;
        if (setup->getRange(control, low, high) && !(value >= low && value <= high))
            return failWith(kExitUsage, "\"" + control + "\" of \"" + name + "\" takes " + decimalText(low) + " to " +
                                            decimalText(high) + ", not " + decimalText(value));
        setup->setValue(control, value);
    }
    if (setup && setup->valueTest() < 0)
        return failWith(kExitRefused, "\"" + name + "\" does not take these values");
    process->rememberSettings();

    Held<PAudioProcessCommand> command(new PAudioProcessCommand(process));
    if (!command->perform(tr(name.c_str()), root))
        return failWith(kExitExportFailed, "\"" + name + "\" changed nothing (the process refused the range or failed)");
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    // As sox warns: the result is kept, and the user learns that it is not what was asked.
    if (const int64_t clipped = process->getClippedSamples(); clipped > 0)
        std::fprintf(stderr, "lumetra-cli: warning: \"%s\" clipped %lld samples at full scale; lower the level\n",
                     name.c_str(), static_cast<long long>(clipped));
    const double at = double(first - offset) / rate;
    printText(options, "Processed: " + name + ", " + std::to_string(end - first) + " frames at " + seconds3(at));
    printJson(options, "{\"processed\":{\"name\":" + jsonString(name) + ",\"frames\":" + std::to_string(end - first) +
                           ",\"at\":" + seconds3(at) + "}}");
    return kExitDone;
}

} // namespace lumetra::cli
