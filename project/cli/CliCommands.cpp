/*
 * Carries out the project commands of the command line: runCommand matches the command word and
 * hands the options and the session to one handler. A handler checks its operands, opens a project
 * with openProject or makes one with createProject, then edits, describes or exports it. Editing
 * handlers change the document in memory and finish through saveProject, so a refusal before that
 * call leaves the project file as it was. Steps pass exit codes upward, where kExitDone means
 * carry on; errors go to standard error and results to standard output as text or JSON.
 * OpenProject holds the document for the length of a command, together with the list of media that
 * cannot play, which later steps consult.
 */
#include "project/projectfilter/PProjectFilterHandler.h"
#include "foundation/components/FComponentScanner.h"
#include "foundation/misc/FComponentManager.h"
#include "project/cli/CliCommands.h"
#include "ui/controls/UValue.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MFadeModifier.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/text/UTranslator.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/files/MMidiFilter.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MContext.h"
#include "model/MControllerHooks.h"
#include "model/MDataNode.h"
#include "model/MEventClassFilter.h"
#include "model/MFolderDataTrack.h"
#include "model/MFolderTrack.h"
#include "model/MProject.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/PAudioMedia.h"
#include "model/PPool.h"
#include "model/commands/MInsertCommand.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/streams/FFileStream.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/cli/CliMixer.h"
#include "project/cli/CliProject.h"
#include "project/cli/CliSession.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangeSetup.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/export/CoderEngine.h"
#include "project/export/ExportAudioMixdown.h"
#include "project/export/FadeRenders.h"
#include "project/export/PAudioExport.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TGTransport.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumetra::cli {

namespace fs = std::filesystem;

// --- Output ------------------------------------------------------------------------------

std::string seconds3(double value)
{
    // Gives fixed notation with three decimals, so 2 becomes "2.000" and 1.23456 becomes "1.235".
    // The same text goes unquoted into JSON as a number, which relies on a C locale whose decimal
    // mark is a point.
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Returns the text with its surrounding quotes, so callers must not add their own. Bytes from 0x80
// up pass through unchanged, which keeps UTF-8 input UTF-8.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    // The unsigned type matters: with a signed char the bytes of a multi-byte character would be
    // negative, pass the test for less than 0x20 below and be escaped as control characters.
    for (const unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

// Works as a pair with printJson: the two test the same flag in opposite ways, so a handler calls
// both with its two forms of the result and exactly one of them prints.
void printText(const CliOptions& options, const std::string& line)
{
    if (!options.json)
        std::printf("%s\n", line.c_str());
}

// The object must be complete and hold no raw line break, since it is written as one line followed
// by a newline.
void printJson(const CliOptions& options, const std::string& object)
{
    if (options.json)
        std::printf("%s\n", object.c_str());
}

// Gives back one reference instead of deleting, so an object that others still hold outlives the
// holder that used this.
void ReleaseReference::operator()(CmObject* object) const { object->release(); }

OpenProject::~OpenProject()
{
    // The document is null when an open or a creation failed, and also after an import handler
    // released it itself while undoing. Returning here is what prevents a second release in that
    // case.
    if (!document)
        return;
    // The project closes with the command, as a project window's close closes it: the fade
    // files it rendered and did not save go with it.
    if (MProject::instance().getPlayContextEvent() == document->getRoot())
        MProject::instance().setPlayContext(nullptr, nullptr);
    // Comes after the play context is cleared, because that context refers to this document's root
    // and must not outlast it. A context that belongs to another root is left alone.
    document->release();
}

// Needs an opened document: it reads through the pointer without a test, so handlers call it after
// openProject or createProject returned kExitDone.
MRoot* OpenProject::root() const { return document->getRoot(); }

// Returns the code it was given so that a caller can report and leave in one statement. The
// message goes to standard error even in JSON mode, which keeps standard output parseable.
int failWith(int code, const std::string& message)
{
    std::fprintf(stderr, "lumetra-cli: %s\n", message.c_str());
    return code;
}

int refuseNonFileInput(const std::string& path)
{
    // stat follows links, so a link to a pipe is refused like the pipe itself. The test comes
    // before an open because opening a pipe for reading can block until a writer appears.
    struct stat status;
    // A path that does not exist, and a folder, pass here as well: this function refuses special
    // files alone and leaves the other faults to the caller's own checks.
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
        return kExitDone;
    std::string quoted = "\"";
    quoted += path;
    quoted += '"';
    return failWith(kExitRefused, quoted + " is a device, a pipe or a socket, not a file");
}

// Track numbers count from 1 in the order of PAddTracks::listTracks, the same order the info
// command prints. On failure `track` keeps the value it had.
int findTrack(MRoot* root, int32_t number, MTrackEvent*& track)
{
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    // Testing for less than 1 first keeps a negative number from turning into a huge size_t. With
    // 4 tracks the numbers 1 to 4 pass, and number 3 reads tracks[2].
    if (number < 1 || size_t(number) > tracks.size())
        return failWith(kExitUsage, "there is no track " + std::to_string(number) + "; the project has " +
                                        std::to_string(tracks.size()) + " tracks");
    track = tracks[size_t(number - 1)];
    return kExitDone;
}

// Turns an operand into an absolute path, relative ones being taken from the working folder.
// `operand` is the placeholder name shown in the message, and `out` is written on success alone.
int absoluteOperand(const std::string& given, const char* operand, std::string& out)
{
    if (given.empty())
        return failWith(kExitUsage, std::string("the operand ") + operand + " is an empty path");
    std::error_code code;
    // The overload with an error code reports a failure, such as a working folder that is gone, as
    // a usage error; the other overload would throw.
    const fs::path absolute = fs::absolute(given, code);
    if (code)
        return failWith(kExitUsage, std::string("the operand ") + operand + " \"" + given +
                                        "\" is no usable path: " + code.message());
    // Normalising works on the text alone: "/a/b/../c" becomes "/a/c" without looking at the disk
    // or resolving links. A trailing slash stays, which commandNew allows for when it derives a
    // name.
    out = absolute.lexically_normal().string();
    return kExitDone;
}

namespace {

// The command's own note (as the window's command shows it), then the refusal.
int refuseWithNote(const char* note)
{
    // The note passes through the alert backend with a single button, so its answer carries no
    // information and is dropped. The caller then gets the refusal code, not an export failure.
    dialogs::AlertRequest request;
    request.message = note;
    request.buttons.emplace_back(tr("OK"));
    dialogs::alertBackend().run(request);
    return failWith(kExitRefused, "nothing to export");
}

} // namespace

// --- Projects ----------------------------------------------------------------------------

std::string projectName(const std::string& file)
{
    // Works on the last path component alone, so dots in folder names do not count.
    std::string name = fs::path(file).filename().string();
    // Cuts at the last dot only: "Take.2.lpr" becomes "Take.2". Requiring a dot after the first
    // position keeps a name such as ".lpr" whole instead of leaving it empty.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

namespace {

// Whether the medium's files are there and are still what its clip was made of: an
// offline or missing file, one that no longer reads as audio, or one whose rate, channel
// count or sample size is not the one the project stored (another file put in its place)
// would play as silence or at the wrong speed. `why` names the first fault.
bool mediaPlays(PMediaDescriptor* media, std::string& path, std::string& why)
{
    // Stops at the first file with a fault. `path` is set for a file before its tests, so on
    // failure it names the faulty one. A medium without files counts as playable.
    for (int32_t i = 0; i < media->getFileCount(); ++i) {
        auto* file = dynamic_cast<FNPath*>(media->getFile(i));
        if (!file)
            continue;
        // Set ahead of the checks below so that the caller can print the path whichever of them
        // fails.
        path = file->nativePath();
        // The offline mark is tested before the disk is, so a medium marked offline is reported as
        // such even when a file exists at the path.
        if (media->getOfflineMark() == PMediaDescriptor::kOffline) {
            why = "offline";
            return false;
        }
        struct stat status;
        if (::stat(path.c_str(), &status) != 0) {
            why = "not found";
            return false;
        }
        // Media other than audio clips, such as video, have no stored format to compare here, so
        // for them existence and availability are enough.
        auto* clip = dynamic_cast<PAudioClip*>(media);
        if (!clip) {
            if (!media->isFileAvailable(i)) {
                why = "not readable";
                return false;
            }
            continue;
        }
        // A second reader is opened on the file as it is now. Its properties are set against those
        // the clip's own AudioFile kept from the project, so the two must not be mixed up in the
        // messages below.
        const Held<AudioFile> audio(new AudioFile(file));
        if (!media->isFileAvailable(i) || !audio->isValid()) {
            why = "not an audio file that can be read";
            return false;
        }
        // Without a stored audio file there is nothing to compare with, and the file passes this
        // step.
        AudioFile* stored = clip->getFirstAudioFile();
        if (stored && stored->differsFromArchived()) {
            // Describes the file found now, for example "now 44100 Hz, 2 channels, 16 bits, 48000
            // frames, not as the project stored it".
            why = "now " + std::to_string(std::lround(audio->getSampleRate())) + " Hz, " +
                  std::to_string(audio->getNumChannels()) + " channels, " + std::to_string(audio->getBitsPerSample()) +
                  " bits, " + std::to_string(audio->getLength()) + " frames, not as the project stored it";
            // The old length is added only when the file has become shorter. With 96000 frames
            // stored and 48000 found, the message ends in "(96000 frames)"; a longer file gets no
            // such ending.
            if (audio->getLength() < stored->getArchivedLength())
                why += " (" + std::to_string(stored->getArchivedLength()) + " frames)";
            return false;
        }
        // The format may match while the clip's audio is still invalid. This last test catches
        // that case and reports the length found.
        if (clip->getAudio() && !clip->getAudio()->isValid()) {
            why = "holds " + std::to_string(audio->getLength()) + " frames, fewer than its clip needs";
            return false;
        }
    }
    return true;
}

// The pool's media that cannot play as their clips were made, each with "NAME (PATH)"
// and the fault.
void findMissingMedia(OpenProject& project)
{
    // A project without a pool has no media to check, so the missing list stays empty and the open
    // goes on.
    PPool* pool = project.root()->getPool();
    if (!pool)
        return;
    std::vector<PMediaDescriptor*> items;
    pool->collectMedia(items);
    for (PMediaDescriptor* media : items) {
        // Declared inside the loop so that one medium's path and fault cannot carry over into the
        // next line.
        std::string path, why;
        if (mediaPlays(media, path, why))
            continue;
        const char* name = media->getName().text();
        // Keeps the pointer beside the printed line: the pointer identifies the medium when
        // missingInUse compares it with an event's clip, and the line is what people read.
        project.missing.emplace_back(media, outputText(name ? name : "") + " (" + path + "): " + why);
    }
}

// The project-folder question an open asks of a copied or moved project, answered
// headless: with --answer 1 the document's own folder, as `new` answers its folder
// dialog; otherwise Cancel. Answered once: a folder the pool refuses is not offered again.
class ProjectFolderAnswer : public dialogs::DialogBackend {
public:
    // `folder` is the folder offered, `yes` whether the session's answer was 1. An instance is a
    // local of openProject and serves that one open.
    ProjectFolderAnswer(std::string folder, bool yes) : folder_(std::move(folder)), yes_(yes) {}
    dialogs::DialogAnswer run(const dialogs::DialogRequest& request) override
    {
        // An answer left without paths stands for Cancel, and dialogs that do not ask for a folder
        // get exactly that.
        dialogs::DialogAnswer answer;
        const bool folderQuestion = request.mode == dialogs::DialogMode::chooseFolder ||
                                    request.mode == dialogs::DialogMode::chooseOrCreateFolder;
        // The increment stands last in the chain, so short-circuiting counts only the folder
        // questions that may be answered. The first gets the folder; a second one finds answers_
        // at 1 and is cancelled, which ends a repeated question.
        if (folderQuestion && yes_ && answers_++ == 0)
            answer.paths.push_back(folder_);
        return answer;
    }

private:
    std::string folder_;
    bool yes_;
    // Counts the folder questions that reached the last part of the test in run, not all dialogs.
    int answers_ = 0;
};

} // namespace

// Leads through checks of the path, the load, the play context, one pass of the idle hook and the
// search for missing media, in that order. On kExitDone the project has a document with a root;
// otherwise the message is already printed.
int openProject(const std::string& given, CliSession& session, OpenProject& project)
{
    std::string file;
    // Made absolute first, so the messages and project.file below hold a path that does not depend
    // on the working folder.
    if (const int refused = absoluteOperand(given, "P", file); refused != kExitDone)
        return refused;
    if (const int refused = refuseNonFileInput(file); refused != kExitDone)
        return refused;
    struct stat status;
    // Catches what refuseNonFileInput lets through: a path that does not exist and a folder. The
    // read permission is tested too, so that these plain faults get a clear message before the
    // loader runs.
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(file.c_str(), R_OK) != 0)
        return failWith(kExitBadInput, "cannot open project file \"" + file + "\"");
    // Opened through a link, the project is the file the link names, in its own folder.
    std::string opened;
    // Only the load uses the followed path. project.file keeps the path as given, which is the one
    // that messages and reports show.
    if (!followFileLinks(file, opened))
        opened = file;
    FNPath path(opened.c_str(), kPathFile);
    // The folder offered is the parent of the followed path: for a link to /music/Song/Song.lpr it
    // is /music/Song, not the folder the link lies in.
    ProjectFolderAnswer folder(fs::path(opened).parent_path().string(), session.answer() == 1);
    // The backend now points at a local object. It is unset directly after the load, and no return
    // may be put in between, or later dialogs would reach an object that is gone.
    dialogs::setBackend(&folder);
    // The mixer's load problems of this project alone, shown once it is open.
    if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
        mixer->clearMessages();
    project.document = PProjectFiles::instance().openProject(&path, true);
    dialogs::setBackend(nullptr);
    project.file = file;
    // A document without a root is treated as a failed open too. It stays in `project`, whose
    // destructor releases it.
    if (!project.document || !project.document->getRoot()) {
        // The reason is kept by PProjectFiles as the outcome of the last open, so it has to be
        // read before another project is opened.
        const PProjectOpenOutcome& outcome = PProjectFiles::instance().lastOpenOutcome();
        const std::string why = outcome.reason.empty() ? std::string() : ": " + outputText(outcome.reason);
        // Two outcomes have exit codes of their own so that scripts can tell them apart: a file
        // from a newer version, and a moved project that needs --answer 1. The rest counts as bad
        // input.
        switch (outcome.status) {
        case PProjectOpenStatus::tooNew:
            return failWith(kExitTooNew, "project file \"" + file + "\" was written by a newer version" + why);
        case PProjectOpenStatus::folderRefused:
            return failWith(kExitRefused, "the project \"" + file + "\" was moved; --answer 1 uses its new folder");
        default:
            return failWith(kExitBadInput, "invalid project file \"" + file + "\"" + why);
        }
    }
    // The opened project is the one the players play, as a front project window makes it.
    auto* context = new MContext(project.document->getRoot());
    // OpenProject's destructor compares the play context's root with this one to decide whether it
    // has to clear the context again.
    MProject::instance().setPlayContext(context, project.document->getRoot());
    // Gives up the reference held since the creation; `context` must not be used after this.
    context->release();
    // The pass the event loop would run after an open: the audio device maps the tracks'
    // new mixer channels onto the engine's channels in it.
    MControllerIdleHook::instance().serveHeadlessPass();
    // The list was cleared just before the load and is shown after the idle pass, so what appears
    // belongs to this open.
    if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
        mixer->showMessages();
    // Missing media do not make the open fail. They are listed on standard error, and a command
    // for which they matter, such as the mixdown, decides about them itself.
    findMissingMedia(project);
    for (const auto& entry : project.missing)
        std::fprintf(stderr, "missing: %s\n", entry.second.c_str());
    return kExitDone;
}

// Waits for the fade files still being rendered and reports those that did not come about.
// `required` chooses between failing, as the mixdown needs, and a warning, as a save needs.
int finishFadeRenders(OpenProject& project, bool required)
{
    bool interrupted = false;
    // The callback stores the interrupt state and returns its opposite in one expression, so the
    // flag is still known after the wait is over. The progress value passed to it is ignored.
    const FadeWait wait = waitForFadeRenders([&](double) { return !(interrupted = CliSession::interrupted()); });
    // Tested before the list of fades is made, because an interrupted wait leaves renders open
    // that are no failures.
    if (interrupted)
        return failWith(CliSession::interruptExitCode(), "interrupted while the fades were rendered");
    // A stalled wait alone is no error: when no unrendered fade is found below, the call still
    // succeeds. It only adds an explanation to the message.
    const bool stalled = wait == FadeWait::stalled;
    // The callback tells the search which clips belong to media already reported as missing, using
    // the list openProject filled.
    const std::vector<UnrenderedFade> unrendered =
        unrenderedFades(project.root(), [&](const PMediaDescriptor* clip) { return project.isMissing(clip); });
    if (unrendered.empty())
        return kExitDone;
    // Joins the fades with commas in the form: the KIND of "NAME" on track N.
    std::string list;
    for (const UnrenderedFade& fade : unrendered)
        list += std::string(list.empty() ? "" : ", ") + "the " + fade.kind + " of \"" + nameOf(fade.event) +
                "\" on track " + std::to_string(fade.track);
    const std::string why = stalled ? " (the renders did not finish)" : "";
    // For a mixdown an unrendered fade would change the sound, so the command ends here, before
    // anything is exported.
    if (required)
        return failWith(kExitExportFailed, "the fades could not be rendered: " + list + why);
    std::fprintf(stderr, "lumetra-cli: warning: the fades could not be rendered: %s%s; they render again at the next open\n",
                 list.c_str(), why.c_str());
    return kExitDone;
}

// The common last step of the editing commands. Handlers print their result after it returns
// kExitDone, so a reported change is one that was saved.
int saveProject(OpenProject& project)
{
    // Tested before anything is written, so an interrupt during the edit leaves the file on disk
    // untouched.
    if (CliSession::interrupted())
        return failWith(CliSession::interruptExitCode(), "interrupted; the project was not saved");
    // With `required` false, unrendered fades give a warning and kExitDone. Only an interrupt
    // during the wait can stop the save here.
    if (const int code = finishFadeRenders(project, false); code != kExitDone)
        return code;
    if (!PProjectFiles::instance().saveProject(project.document, nullptr))
        return failWith(kExitSaveFailed, "the project \"" + project.file + "\" could not be saved");
    // Reached after a successful save alone; a failed one returns above without being noted as
    // written.
    CliSession::noteWritten();
    return kExitDone;
}

// Gives the words that users see and that add-track accepts. A track of another class falls
// through to its class name, so the result is not limited to the entries of kKinds.
std::string trackKind(MRoot* root, MTrackEvent* track)
{
    if (track->isA("MAudioTrackEvent"))
        return "Audio";
    if (track->isA("MMidiTrackEvent"))
        return "MIDI";
    if (track->isA("MVideoTrackEvent"))
        return "Video";
    // The marker track is recognised by identity with the root's marker event, not by its class.
    if (root->getMarkerEvent() == track)
        return "Marker";
    // One class serves two kinds, and isMixerTrack tells them apart. The cast relies on the isA
    // test in the same branch.
    if (track->isA("MDeviceTrackEvent"))
        return static_cast<MDeviceTrackEvent*>(track)->isMixerTrack() ? "Master Automation" : "Group Channel";
    // The general folder test comes after the class tests, so a track that one of those matches
    // keeps its more exact kind.
    if (track->isFolder())
        return "Folder";
    return track->getClassName();
}

// An event's or a track's name, as printed.
std::string nameOf(const MEvent* event)
{
    // A null name prints as empty text instead of reaching the std::string conversion, where it
    // would be undefined behaviour.
    const char* name = event->getName();
    return outputText(name ? name : "");
}

// A track as every command reports it: its text line, and its fields of a JSON object.
std::string trackLine(size_t number, const std::string& kind, const std::string& name)
{
    // For track 2, a MIDI track named Bass, this gives: Track 2: MIDI "Bass". There is no indent
    // and no line break; callers add both.
    return "Track " + std::to_string(number) + ": " + kind + " \"" + name + "\"";
}

std::string trackFields(size_t number, const std::string& kind, const std::string& name)
{
    // Returns fields without braces, so a caller can put more behind them, as the info command
    // does with the nesting level and the events. The kind and the name arrive as plain text and
    // are quoted here.
    return "\"number\":" + std::to_string(number) + ",\"kind\":" + jsonString(kind) + ",\"name\":" + jsonString(name);
}

// The end of the last event of any track, in global seconds.
double lastEventEnd(MRoot* root)
{
    // Stays 0 when no track holds an event. The mixdown then has an empty range from 0 to 0 and
    // asks for --to.
    double end = 0.0;
    MContext top(root);
    for (MTrackEvent* track : PAddTracks::listTracks(root)) {
        // Folder tracks are skipped along with tracks that have no node.
        MDataNode* node = track->getNode();
        if (!node || track->isFolder())
            continue;
        // An event's position is stored in its track's own time, so it is converted through a
        // context made for that track. Comparing raw positions of different tracks would mix
        // units.
        MContext frame(top, track);
        for (int32_t e = 0; e < node->getEventCount(); ++e)
            if (MEvent* event = node->getEvent(e))
                end = std::max(end, frame.eventEndToGlobal(event));
    }
    return end;
}

namespace {

// The medium an audio or video event plays; null for other events.
const PMediaDescriptor* mediumOf(const MEvent* event)
{
    // Tries the two event classes that play a medium. The pointer returned is borrowed from the
    // event and serves for lookups in the missing list.
    if (const auto* audio = dynamic_cast<const MAudioEvent*>(event))
        return audio->getClip();
    if (const auto* video = dynamic_cast<const MVideoEvent*>(event))
        return video->getClip();
    return nullptr;
}

} // namespace

// `frame` must be the context of the track that holds the event, or the times come out wrong.
// `number` counts from 1 and is printed as given.
std::string eventLine(const OpenProject& project, const MContext& frame, int32_t number, MEvent* event)
{
    std::string text = "  Event " + std::to_string(number) + ": \"" + nameOf(event) + "\" at " +
                       seconds3(frame.eventStartToGlobal(event)) + " s, length " +
                       seconds3(frame.eventLengthToGlobal(event)) + " s";
    // For a part, the count is that of the events inside it, taken from the part's own node.
    if (event->isA("MPartEvent") && event->getNode())
        text += ", " + std::to_string(event->getNode()->getEventCount()) + " events";
    // The mark covers all faults that mediaPlays found, so a file with a changed format shows
    // "(offline)" as well.
    if (const PMediaDescriptor* media = mediumOf(event); media && project.isMissing(media))
        text += " (offline)";
    return text;
}

// The JSON counterpart of eventLine, with the same values; a change to one usually needs the other
// changed too.
std::string eventObject(const OpenProject& project, const MContext& frame, int32_t number, MEvent* event)
{
    std::string json = "{\"number\":" + std::to_string(number) + ",\"name\":" + jsonString(nameOf(event)) +
                       ",\"start\":" + seconds3(frame.eventStartToGlobal(event)) +
                       ",\"length\":" + seconds3(frame.eventLengthToGlobal(event));
    if (event->isA("MPartEvent") && event->getNode())
        json += ",\"events\":" + std::to_string(event->getNode()->getEventCount());
    // The field is present for events that play a medium, with true or false, and absent for the
    // others. The text line mentions the state only when it is true.
    if (const PMediaDescriptor* media = mediumOf(event))
        json += std::string(",\"offline\":") + (project.isMissing(media) ? "true" : "false");
    return json + "}";
}

namespace {

// Whether the file's first bytes are those of a project container (RIFF form 'SORV'),
// whatever its name.
bool holdsProject(const std::string& path)
{
    // A file that cannot be opened counts as no project, which leaves the error to the export that
    // tries to write it.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // A RIFF file starts with four bytes of tag, four bytes of size and four bytes of form type.
    // The size in the middle is not looked at.
    char head[12];
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // The length is tested first, so a file shorter than 12 bytes is never compared against bytes
    // that were not read.
    return got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "SORV", 4) == 0;
}

// An export writes a new file or replaces an ordinary one: never the open project (also
// through a link or another name of it), another project, a folder, a device, a pipe or a
// socket. kExitDone when OUT may be written.
int checkExportTarget(const fs::path& out, const OpenProject& project)
{
    // stat follows links, so a link is judged by the file it leads to.
    struct stat status;
    if (::stat(out.c_str(), &status) != 0)
        return kExitDone; // a new file (or a dangling link, whose target the save creates)
    // Appended, not `"\"" + path + "\""`: GCC 12 warns that form's inlined insert may be an
    // overlapping copy (-Wrestrict, GCC bug 105651).
    std::string quoted = "\"";
    quoted += out.string();
    quoted += '"';
    std::error_code code;
    // Compares the files themselves, not their names, so a hard link or another spelling of the
    // path is recognised. It stands before the content test so that the message can say it is the
    // open project.
    if (fs::equivalent(out, project.file, code))
        return failWith(kExitRefused, quoted + " is the project file");
    if (S_ISDIR(status.st_mode))
        return failWith(kExitRefused, quoted + " is a folder");
    // Has to come before holdsProject, which opens the file: opening a pipe could block.
    if (!S_ISREG(status.st_mode))
        return failWith(kExitRefused, quoted + " is a device, a pipe or a socket, not a file");
    // Looks at the content, so another project is protected even when its name has a different
    // extension.
    if (holdsProject(out.string()))
        return failWith(kExitRefused, quoted + " is a project file");
    return kExitDone;
}

// --- Subcommands ---------------------------------------------------------------------------

// A new project DIR/NAME.lpr at the options' rate and size, not yet saved; on failure
// the folder is gone again when it was made here. kExitDone when the project is there.
int createProject(const fs::path& folder, const std::string& name, const CliOptions& options, CliSession& session,
                  OpenProject& project, bool& madeFolder)
{
    // The ending is appended to the text, not exchanged: the name "Mix 1.2" gives "Mix 1.2.lpr",
    // where replacing an extension would lose the ".2".
    const fs::path file = folder / (name + ".lpr");
    std::error_code code;
    // Set to false before the first return, so a caller that cleans up never takes a folder away
    // that was there before.
    madeFolder = false;
    // exists follows links and says no for a dangling one, hence the second test: without it the
    // save could write through such a link.
    if (fs::exists(file, code) || fs::is_symlink(file, code))
        return failWith(kExitRefused, "the project \"" + file.string() + "\" exists already");
    if (fs::exists(folder, code) && !fs::is_directory(folder, code))
        return failWith(kExitBadInput, "\"" + folder.string() + "\" is not a folder");
    // Recorded before the folder is made. The callers read it as well when a later step fails.
    madeFolder = !fs::exists(folder, code);
    // Makes missing parent folders too, while the cleanup removes the last folder alone.
    if (madeFolder && !fs::create_directories(folder, code))
        return failWith(kExitBadInput, "the folder \"" + folder.string() + "\" cannot be made: " + code.message());
    // remove deletes a folder only when it is empty, so this cannot take files with it.
    auto undoFolder = [&] {
        if (madeFolder)
            fs::remove(folder, code);
    };

    // The new-project panel's folder question is answered with DIR.
    dialogs::ScriptedDialogs folders;
    folders.choose({folder.string()});
    // The scripted answer is a local object, so it is taken out again right after the one call
    // that may ask for a folder.
    dialogs::setBackend(&folders);
    project.document = PProjectFiles::instance().newProject(true);
    dialogs::setBackend(nullptr);
    if (!project.document) {
        undoFolder();
        return failWith(kExitRefused, "the project folder \"" + folder.string() + "\" was refused");
    }
    PArrangeSetup* setup = project.document->getSetup();
    // The wanted values are written into the setup first; applySetup then either accepts them or
    // changes them, which the test after it detects.
    setup->sampleRate = float(options.rate);
    setup->sampleSize = options.bits;
    // The number of alerts shown so far. A higher number after applySetup means that it
    // complained.
    const size_t before = session.alerts().messages().size();
    project.document->applySetup(false);
    // A refusal can show in two ways, as a new alert or as a value put back, so both are checked.
    // Asking for 96000 Hz and finding 48000 in the setup fails here.
    if (session.alerts().messages().size() != before || setup->sampleRate != float(options.rate) ||
        setup->sampleSize != options.bits) {
        undoFolder();
        return failWith(kExitRefused, "the audio device refused " + std::to_string(options.rate) + " Hz, " +
                                          std::to_string(options.bits) + " bits");
    }
    // The document keeps the path.
    auto* path = new FNPath(file.string().c_str(), kPathFile);
    project.document->setPath(path);
    path->release();
    // The name is set apart from the path; the document gets it without the ending.
    project.document->setName(name.c_str());
    project.file = file.string();
    return kExitDone;
}

int commandNew(const CliOptions& options, CliSession& session)
{
    std::string absolute;
    // The folder need not exist yet: createProject makes it.
    if (const int refused = absoluteOperand(options.operands[0], "DIR", absolute); refused != kExitDone)
        return refused;
    const fs::path folder = absolute;
    std::string name;
    // A name given with --name is used instead of the folder's name; both go through
    // checkProjectName, which writes the name to use into `name`.
    if (options.name) {
        std::string error;
        if (!checkProjectName(*options.name, name, error))
            return failWith(kExitUsage, error);
    } else {
        std::string error;
        // "/music/Song/" has an empty last component because of its slash, so the parent
        // "/music/Song" is asked and gives "Song". Without this step a trailing slash would leave
        // no name.
        std::string last = (folder.filename().empty() ? folder.parent_path() : folder).filename().string();
        if (!checkProjectName(last, name, error))
            return failWith(kExitUsage, "the folder's name cannot name the project: " + error);
    }
    OpenProject project;
    bool madeFolder = false;
    if (const int made = createProject(folder, name, options, session, project, madeFolder); made != kExitDone)
        return made;
    // createProject leaves the project in memory; the file comes into being with this save.
    if (const int saved = saveProject(project); saved != kExitDone) {
        std::error_code code;
        // Clears up after a failed save, but only a folder made by this run, and only while it is
        // empty.
        if (madeFolder)
            fs::remove(folder, code);
        return saved;
    }
    printText(options, "Project \"" + name + "\" (" + project.file + "): " + std::to_string(options.rate) + " Hz, " +
                           std::to_string(options.bits) + " bits, 0 tracks");
    // The empty track list here, like the "0 tracks" in the text, is written out and not counted,
    // so it has to change if new projects ever start with tracks.
    printJson(options, "{\"project\":{\"name\":" + jsonString(name) + ",\"file\":" + jsonString(project.file) +
                           ",\"rate\":" + std::to_string(options.rate) + ",\"bits\":" + std::to_string(options.bits) +
                           ",\"tracks\":[]}}");
    return kExitDone;
}

// Declared ahead because the info command needs it, while its definition stands with the effect
// slots further down.
ZOVChannel* trackChannel(MRoot* root, int32_t number);

// One stretch of a folder's summary lane. commandInfo prints start and end as seconds without
// converting them again.
struct FolderPartRow {
    double start;
    double end;
    bool muted;
};

// The folder parts a closed folder shows, from a summary lane made for the folder's
// context as its track view makes one.
std::vector<FolderPartRow> folderParts(MEditContext& top, MFolderTrack* folder)
{
    // Builds a temporary chain of contexts and a lane on top of it, copies the plain values out
    // and takes both down again, so the rows stay valid after the return.
    std::vector<FolderPartRow> rows;
    // The context chain from the project's track list down to the folder.
    std::vector<MEvent*> chain{folder};
    // Walks from the folder outwards and puts each outer folder in front. For C inside B inside A
    // the chain ends up as A, B, C, the order in which the contexts must nest.
    for (MTrackEvent* outer = folder->getFolder(); outer; outer = outer->getFolder())
        chain.insert(chain.begin(), outer);
    std::vector<MEditContext*> contexts;
    MEditContext* context = &top;
    for (MEvent* event : chain) {
        // The new context takes the previous one as its outer context, so after the loop `context`
        // is the innermost, that of the folder itself.
        context = new MEditContext(context, event);
        contexts.push_back(context);
    }
    auto* lane = new MFolderDataTrack(context);
    MDataNode* node = lane->getNode();
    // The node is tested in the loop condition, so a lane without one gives no rows.
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (MEvent* part = node->getEvent(i))
            rows.push_back({part->getStart(), part->getStart() + part->getLength(), part->isMuted()});
    // The lane goes first because it was made on the innermost context; the contexts then follow
    // from the inside out, the reverse of their making.
    lane->release();
    for (auto at = contexts.rbegin(); at != contexts.rend(); ++at)
        (*at)->release();
    return rows;
}

// A MIDI track's mixer channel: volume and pan (off or the value), the on masks of the
// inserts and sends, the sends' pre masks, the two bypasses and the send channels (1-16,
// or "any" for the events' own). The text line is left out for a channel at its defaults.
struct MidiChannelInfo {
    // Empty for a channel at its defaults and for a track without a MIDI channel; commandInfo then
    // prints no line.
    std::string text;
    std::string effectsText; // empty while every slot is empty
    // Begins with a comma, since it is appended behind the events array of a track's object. Empty
    // when the track has no MIDI channel.
    std::string json;
};

// The effects in a MIDI channel's user slots: inserts 1-5, sends 1-4, by name.
void describeMidiEffects(PMidiChannel& channel, MidiChannelInfo& info)
{
    // `inserts`, `sends` and `routes` collect JSON array contents, while `shown` collects the text
    // for both kinds of slot.
    std::string inserts;
    std::string sends;
    std::string shown;
    // Adds one slot to the JSON list passed in and, when there is something to tell, to the shared
    // text. `unknown` is the stored class name of an effect that could not be made, or empty.
    const auto add = [&shown](const std::string& slot, PMidiEffectBase* effect, std::string& json,
                              const std::string& unknown) {
        if (!unknown.empty()) {
            // The effect's class is not this program's: the slot reads empty.
            if (!shown.empty())
                shown += ", ";
            shown += slot;
            shown += " held \"";
            shown += unknown;
            shown += "\", which this program does not know (the slot is empty; saving keeps it)";
        }
        // An empty slot still yields an entry, the name for no effect, so an array position always
        // corresponds to the same slot.
        const std::string name = effect ? effect->getName().text() : PMidiEffectBase::kNoEffect;
        // Appended piece by piece: the optimiser warns of a temporary's bound in a chain of +.
        if (!json.empty())
            json += ',';
        json += jsonString(name);
        // Unlike the JSON, the text leaves empty slots out; with all of them empty and none
        // unknown it stays blank.
        if (effect && !effect->isNoEffect()) {
            if (!shown.empty())
                shown += ", ";
            shown += slot;
            shown += " \"";
            shown += name;
            shown += '"';
        }
    };
    // Starts at 1 because slot 0 holds the track's parameters and is no user slot. The index is
    // therefore also the number users see, without adding one.
    for (int32_t s = 1; s < PMidiChannel::kInsertSlots; ++s)
        add("insert " + std::to_string(s), channel.getInsert(s), inserts, channel.getUnknownEffectClass(true, s));
    std::string routes;
    for (int32_t i = 0; i < PMidiChannel::kSends; ++i) {
        PMidiEffectBase* send = channel.getSend(i);
        // Sends are indexed from 0 and shown from 1: index 1 prints as "send 2".
        add("send " + std::to_string(i + 1), send, sends, channel.getUnknownEffectClass(false, i));
        // A send can have a route only when its output is of this class; for an empty slot or
        // another output the pointer is null and the route is reported as null.
        auto* output = send ? dynamic_cast<PExtendedDuplicator*>(send->getEffectOutput()) : nullptr;
        const bool routed = output && output->isRouted();
        // One entry per send, an object or null, so `routes` runs parallel to `sends`.
        routes += std::string(i ? "," : "") +
                  (routed ? "{\"device\":" + jsonString(output->getRoute().deviceName.text()) +
                                ",\"port\":" + jsonString(output->getRoute().portName.text()) + "}"
                          : std::string("null"));
        // A routed send is named in the text even when its slot shows no effect, so the line can
        // hold a route on its own.
        if (routed)
            shown += (shown.empty() ? "" : ", ") + std::string("send ") + std::to_string(i + 1) + " to \"" +
                     output->getRoute().deviceName.text() + "\" \"" + output->getRoute().portName.text() + "\"";
    }
    if (!shown.empty())
        info.effectsText = "MIDI effects: " + shown;
    // Appends to the JSON, so the channel's own fields must have been assigned before this
    // function is called.
    info.json += ",\"midiEffects\":{\"inserts\":[" + inserts + "],\"sends\":[" + sends + "],\"routes\":[" + routes +
                 "]}";
}

// Collects what the info command tells about a track's MIDI channel. For other tracks the result
// has three empty strings, which the caller can append without a test.
MidiChannelInfo midiChannelInfo(MTrackEvent* track)
{
    auto* event = dynamic_cast<MMidiTrackEvent*>(track);
    MMidiTrack* midi = event ? event->getMidiTrack() : nullptr;
    PMidiChannel* channel = midi ? midi->getChannel() : nullptr;
    if (!channel)
        return {};
    // Each value has a number of its own that means switched off; it prints as "off", never as
    // that number.
    const auto level = [](int32_t value, int32_t off) { return value == off ? std::string("off") : std::to_string(value); };
    int32_t insertsOn = 0;
    // Bit s stands for slot s: with slots 0 and 2 on the mask is 1 + 4 = 5.
    for (int32_t s = 0; s < PMidiChannel::kInsertSlots; ++s)
        insertsOn |= channel->isInsertSlotOn(s) ? (1 << s) : 0;
    int32_t sendsOn = 0;
    int32_t sendsPre = 0;
    std::string sendChannels;
    std::string sendChannelsJson;
    for (int32_t i = 0; i < PMidiChannel::kSends; ++i) {
        sendsOn |= channel->isSendOn(i) ? (1 << i) : 0;
        sendsPre |= channel->isSendPre(i) ? (1 << i) : 0;
        // Channels are stored from 0 and shown from 1, so a stored 9 prints as 10. A negative
        // value means the events keep their own channel: "any" in the text and null in the JSON.
        const int32_t c = channel->getSendChannel(i);
        const std::string shown = c < 0 ? "any" : std::to_string(c + 1);
        sendChannels += (i ? " " : "") + shown;
        sendChannelsJson += (i ? "," : "") + (c < 0 ? std::string("null") : std::to_string(c + 1));
    }
    const std::string volume = level(channel->getVolumeValue().getValue(), PMidiChannel::kVolumeOff);
    const std::string pan = level(channel->getPanValue().getValue(), PMidiChannel::kPanOff);
    const auto yesNo = [](bool on) { return std::string(on ? "yes" : "no"); };
    // Turns the text form into a JSON value: "off" becomes null, and a number stays unquoted.
    const auto jsonLevel = [](const std::string& shown) { return shown == "off" ? std::string("null") : shown; };
    MidiChannelInfo info;
    // A mask of 1 means that slot 0 alone is on, which is the state of a new channel. The send
    // channels are compared as text, so this depends on four sends and on the space put between
    // them above.
    const bool defaults = volume == "off" && pan == "off" && insertsOn == 1 && sendsOn == 0 && sendsPre == 0 &&
                          !channel->areInsertsBypassed() && !channel->areSendsBypassed() &&
                          sendChannels == "1 1 1 1";
    if (!defaults)
        info.text = "MIDI channel: volume " + volume + ", pan " + pan + ", inserts on " + std::to_string(insertsOn) +
                ", sends on " + std::to_string(sendsOn) + ", sends pre " + std::to_string(sendsPre) +
                ", inserts bypassed " + yesNo(channel->areInsertsBypassed()) + ", sends bypassed " +
                yesNo(channel->areSendsBypassed()) + ", send channels " + sendChannels;
    // Assigned whether or not the channel is at its defaults, so JSON readers find the object for
    // all MIDI channels, while text readers see only the changed ones.
    info.json = ",\"midiChannel\":{\"volume\":" + jsonLevel(volume) + ",\"pan\":" + jsonLevel(pan) +
                ",\"insertsOn\":" + std::to_string(insertsOn) + ",\"sendsOn\":" + std::to_string(sendsOn) +
                ",\"sendsPre\":" + std::to_string(sendsPre) + ",\"insertsBypassed\":" +
                (channel->areInsertsBypassed() ? "true" : "false") + ",\"sendsBypassed\":" +
                (channel->areSendsBypassed() ? "true" : "false") + ",\"sendChannels\":[" + sendChannelsJson + "]}";
    describeMidiEffects(*channel, info);
    return info;
}

// Only reads: it opens the project, builds the report and leaves without saving.
int commandInfo(const CliOptions& options, CliSession& session)
{
    OpenProject project;
    // Missing media are already listed on standard error by this call; the report marks the events
    // that use them.
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    const std::string name = projectName(project.file);
    const int32_t rate = int32_t(std::lround(root->getSampleRate()));
    // The document's setup is preferred for the sample size, and the root's record size stands in
    // when there is no setup.
    const int32_t bits = project.document->getSetup() ? project.document->getSetup()->sampleSize
                                                      : int32_t(root->getRecordBits());
    // The text and the JSON grow side by side through the whole function, and one of them is
    // printed at the end. Output therefore starts only once everything has been read.
    std::string text = "Project \"" + name + "\" (" + project.file + "): " + std::to_string(rate) + " Hz, " +
                       std::to_string(bits) + " bits, " + std::to_string(tracks.size()) + " tracks\n";
    std::string json = "{\"project\":{\"name\":" + jsonString(name) + ",\"file\":" + jsonString(project.file) +
                       ",\"rate\":" + std::to_string(rate) + ",\"bits\":" + std::to_string(bits) + ",\"tracks\":[";
    // Two contexts on the same root: this one converts event times, the editing one below carries
    // the folder lanes.
    MContext top(root);
    MEditContext editTop(root);
    for (size_t t = 0; t < tracks.size(); ++t) {
        MTrackEvent* track = tracks[t];
        const std::string kind = trackKind(root, track);
        // Nesting shows as two spaces per level in the text, so a track in a folder inside another
        // folder is indented by four. The JSON gives the number itself.
        const int32_t level = MFolderTrack::getNestingLevel(track);
        text += std::string(size_t(2 * level), ' ') + trackLine(t + 1, kind, nameOf(track)) + "\n";
        const MidiChannelInfo channelInfo = midiChannelInfo(track);
        if (!channelInfo.text.empty())
            text += std::string(size_t(2 * level), ' ') + "  " + channelInfo.text + "\n";
        if (!channelInfo.effectsText.empty())
            text += std::string(size_t(2 * level), ' ') + "  " + channelInfo.effectsText + "\n";
        // Null for a track without a mixer channel, for which the JSON then has no "mixer" field
        // at all.
        const ZOVChannel* strip = trackChannel(root, int32_t(t + 1));
        const StripDescription mixed = strip ? describeStrip(*strip) : StripDescription{};
        // The text names a strip's settings once they are not a new strip's.
        if (strip && mixed.changed)
            text += std::string(size_t(2 * level), ' ') + "  Mixer: " + mixed.text + "\n";
        // Leaves the events array open. The branches below fill it, or close it and open another,
        // and the bracket after them closes whichever is open.
        json += std::string(t ? "," : "") + "{" + trackFields(t + 1, kind, nameOf(track)) +
                ",\"level\":" + std::to_string(level) + (strip ? ",\"mixer\":{" + mixed.json + "}" : "") +
                ",\"events\":[";
        MDataNode* node = track->getNode();
        // For a folder track the events array is closed empty and a "parts" array is opened in its
        // place, so such a track has both fields.
        if (track->isA("MFolderTrack")) {
            json += "],\"parts\":[";
            const std::string indent(size_t(2 * level), ' ');
            const std::vector<FolderPartRow> parts = folderParts(editTop, static_cast<MFolderTrack*>(track));
            for (size_t p = 0; p < parts.size(); ++p) {
                const FolderPartRow& part = parts[p];
                text += indent + "  Folder part " + std::to_string(p + 1) + ": " + seconds3(part.start) + " s to " +
                        seconds3(part.end) + " s" + (part.muted ? ", muted" : "") + "\n";
                json += std::string(p ? "," : "") + "{\"number\":" + std::to_string(p + 1) +
                        ",\"start\":" + seconds3(part.start) + ",\"end\":" + seconds3(part.end) +
                        ",\"muted\":" + (part.muted ? "true" : "false") + "}";
            }
        } else if (node && !track->isFolder()) {
            // One context per track, made for its own time base, serves both the text and the JSON
            // of its events.
            MContext frame(top, track);
            for (int32_t e = 0; e < node->getEventCount(); ++e) {
                MEvent* event = node->getEvent(e);
                if (!event)
                    continue;
                text += std::string(size_t(2 * level), ' ') + eventLine(project, frame, e + 1, event) + "\n";
                json += std::string(e ? "," : "") + eventObject(project, frame, e + 1, event);
            }
        }
        // Closes the events or the parts array, adds the MIDI channel's fields, which bring their
        // own comma, and ends the track's object.
        json += "]" + channelInfo.json + "}";
    }
    // The master strip follows the same rule as the tracks' strips: in the text when changed, in
    // the JSON regardless.
    const StripDescription master = describeMaster();
    if (master.changed)
        text += "Master: " + master.text + "\n";
    json += "],\"master\":{" + master.json + "},\"effects\":[";
    // Every effect slot of the mixer that holds a plug-in: the inserts of each track's
    // channel, then the send, master and instrument slots.
    std::vector<std::pair<std::string, ANEffect*>> slots;
    // Without an effects manager the list stays empty and the JSON shows an empty "effects" array.
    if (AFxManager* manager = AFxManager::get()) {
        for (size_t t = 0; t < tracks.size(); ++t)
            if (ZOVChannel* strip = trackChannel(root, int32_t(t + 1)))
                for (int32_t i = 0; i < ZOVChannel::kInsertSlots; ++i)
                    slots.emplace_back("insert:" + std::to_string(t + 1) + ":" + std::to_string(i + 1),
                                       manager->getInsertEffect(strip->getNumber(), i));
        for (int32_t i = 0; i < ZOVMixerDevice::kSendSlots; ++i)
            slots.emplace_back("send:" + std::to_string(i + 1), manager->getSendEffect(i));
        for (int32_t i = 0; i < ZOVMixerDevice::kMasterSlots; ++i)
            slots.emplace_back("master:" + std::to_string(i + 1), manager->getMasterEffect(i));
        for (int32_t i = 0; i < ZOVMixerDevice::kInstrumentSlots; ++i)
            slots.emplace_back("instrument:" + std::to_string(i + 1), manager->getInstrument(i));
    }
    // A flag is used for the commas because the loop skips empty slots, so the position in the
    // list does not tell whether something was written before.
    bool first = true;
    for (const auto& [name, effect] : slots) {
        if (!effect)
            continue;
        text += "Slot " + name + ": " + effect->getPluginName() + "\n";
        json += std::string(first ? "" : ",") + "{\"slot\":" + jsonString(name) + ",\"plugin\":" +
                jsonString(effect->getPluginName()) + "}";
        first = false;
    }
    // Closes the effects array, then the project object, then the outermost object.
    json += "]}}";
    // The JSON needs its line break added, while the text already ends each line with one and goes
    // out as it is.
    if (options.json)
        std::printf("%s\n", json.c_str());
    else
        std::fputs(text.c_str(), stdout);
    return kExitDone;
}

// The names add-track accepts. They must match the strings trackKind returns and the list spelled
// out in the error message of commandAddTrack.
const char* const kKinds[] = {"Audio", "MIDI", "Group Channel", "Master Automation", "Marker", "Video", "Folder"};

int commandAddTrack(const CliOptions& options, CliSession& session)
{
    // Read without a test, so the option must have been set before this handler is reached.
    const std::string& kind = *options.kind;
    bool known = false;
    // Compared exactly, case included: "audio" is refused. The test stands before the open, so a
    // wrong word costs no project load.
    for (const char* name : kKinds)
        known = known || kind == name;
    if (!known)
        return failWith(kExitUsage, "unknown track kind \"" + kind +
                                        "\"; the kinds are Audio, MIDI, \"Group Channel\", \"Master Automation\", Marker, Video and Folder");
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    // The outcome carries the new track as well as the status; the track is used further down,
    // where the status can only be `added`.
    const PAddTracks::Outcome outcome = PAddTracks::add(project.document, kind);
    // Every status but `added` ends the command before the save, so the project file stays as it
    // was.
    switch (outcome.status) {
    case PAddTracks::Status::added:
        break;
    case PAddTracks::Status::unavailable:
        return failWith(kExitRefused, "Track kind \"" + kind + "\" is not available.");
    case PAddTracks::Status::noAudioDevice:
        return failWith(kExitRefused, "Track kind \"" + kind + "\" needs an audio device; the studio has none.");
    case PAddTracks::Status::refused:
        return failWith(kExitRefused, "the track was not added");
    case PAddTracks::Status::failed:
        return failWith(kExitRefused, "the track could not be made");
    }
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(project.root());
    // The new track is looked up by its pointer instead of being taken as the last one, since the
    // list's order decides its number.
    size_t number = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i] == outcome.track)
            number = i + 1;
    const std::string trackName = nameOf(outcome.track);
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printText(options, trackLine(number, kind, trackName));
    printJson(options, "{\"track\":{" + trackFields(number, kind, trackName) + "}}");
    return kExitDone;
}

// The FILE operand as input: a plain file that can be read (`what` names it in the
// refusal); its absolute path.
int checkInputFile(const std::string& file, const std::string& what, std::string& absolute)
{
    // Goes first so that a pipe or device gets its own message and refusal code.
    if (const int refused = refuseNonFileInput(file); refused != kExitDone)
        return refused;
    if (::access(file.c_str(), R_OK) != 0)
        return failWith(kExitBadInput, "cannot read the " + what + " \"" + file + "\"");
    // `absolute` is filled as the last step, so it must not be used when the call returned
    // anything but kExitDone.
    return absoluteOperand(file, "FILE", absolute);
}

// The event into the track's node as one undo step: its number in the node (from 1), or 0
// when the insertion was refused.
int32_t insertNumbered(MEvent* event, MTrackEvent* track, MRoot* root)
{
    // Going through a command makes the insertion undoable and gives a yes or no on whether it
    // took place.
    auto* insert = new MInsertCommand(event, track->getNode());
    const bool done = insert->perform(tr("Insert"), root);
    insert->release();
    if (!done)
        return 0;
    // The position is searched for by pointer, since the node decides where among its events the
    // new one goes. Inserted ahead of two later events at the front, it gets number 1.
    for (int32_t e = 0; e < track->getNode()->getEventCount(); ++e)
        if (track->getNode()->getEvent(e) == event)
            return e + 1;
    return 0;
}

// What File > Import > "Videofile..." does: the movie into the pool and its clip onto the
// project's video track, made when there is none.
int commandImportVideo(const CliOptions& options, CliSession& session)
{
    // Kept as given for the messages, while the absolute path made from it goes to the clip.
    const std::string& file = options.operands[1];
    std::string absolute;
    if (const int refused = checkInputFile(file, "movie", absolute); refused != kExitDone)
        return refused;
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();

    // The movie is read before anything is added.
    const Held<FNPath> path(new FNPath(absolute.c_str(), kPathFile));
    // Both this and the path are held for the whole function and given back on all returns.
    const Held<PVideoClip> clip(new PVideoClip(path.get()));
    // Written as "not greater than zero" so that a frame rate that is no number fails as well. A
    // file without pictures is refused here, with the project still unchanged.
    if (clip->getFrameCount() <= 0 || !(clip->getFrameRate() > 0.0))
        return failWith(kExitBadInput, "\"" + file + "\" is not a movie with pictures that can be read");

    MEventClassFilter videoTracks("MVideoTrackEvent");
    // An existing video track is used again; a new one is added only when the search finds none.
    auto* track = static_cast<MTrackEvent*>(root->findEvent(videoTracks, true));
    if (!track) {
        const PAddTracks::Outcome outcome = PAddTracks::add(project.document, "Video");
        if (outcome.status != PAddTracks::Status::added || !outcome.track)
            return failWith(kExitRefused, "the project's video track could not be made");
        track = outcome.track;
    }
    MContext top(root);
    MContext frame(top, track);
    // Without --at the event goes to the start of the project.
    MEvent* event = MVideoEventOperations::instance().placeEvent(&frame, clip.get(), options.at.value_or(0.0));
    // A null event means the clip did not get into the pool; the command ends before anything is
    // saved.
    if (!event)
        return failWith(kExitBadInput, "the movie \"" + file + "\" could not join the pool");
    // The times are read back from the event and not taken from the options, so the report shows
    // where it really lies.
    const double start = frame.eventStartToGlobal(event);
    const double length = frame.eventLengthToGlobal(event);
    const int32_t index = insertNumbered(event, track, root);
    if (index == 0)
        return failWith(kExitRefused, "the video event could not be placed on the video track");
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    // The track's number is looked up after a video track may have been added, as that can
    // lengthen the list.
    size_t number = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i] == track)
            number = i + 1;
    CmStr info;
    clip->getInfoText(info);
    // The name, like the times and the info text, is taken before the save and printed after it.
    const std::string eventName = nameOf(event);
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printText(options, trackLine(number, "Video", nameOf(track)));
    printText(options, "Event " + std::to_string(index) + ": \"" + eventName + "\" at " + seconds3(start) +
                           " s, length " + seconds3(length) + " s, " + info.text());
    printJson(options, "{\"event\":{\"track\":" + std::to_string(number) + ",\"number\":" + std::to_string(index) +
                           ",\"name\":" + jsonString(eventName) + ",\"start\":" + seconds3(start) +
                           ",\"length\":" + seconds3(length) + ",\"info\":" + jsonString(info.text()) + "}}");
    return kExitDone;
}

// One audio file's event, made by importAudioFile and told once the project is saved.
struct ImportedAudio {
    // The path as the user gave it, for the warning about missing frames.
    std::string file;
    int32_t track = 0;
    int32_t index = 0;
    std::string name;
    double start = 0.0;
    double length = 0.0;
    // The frames the file says it has, against those it really holds below; more claimed than held
    // means it was cut short.
    int64_t claimedFrames = 0;
    int64_t heldFrames = 0;
};

// Puts one file into the pool and an event of it onto track `number` at `at` seconds.
int importAudioFile(MRoot* root, const std::string& file, int32_t number, double at, ImportedAudio& imported)
{
    // Works from checks to changes: the track number, the file, its format, the fit with track and
    // project, and only then the track's width, the pool and the event. Nothing is undone on a
    // refusal, because the caller then leaves without saving.
    MTrackEvent* track = nullptr;
    if (const int found = findTrack(root, number, track); found != kExitDone)
        return found;

    // The file is checked as audio before anything is added.
    std::string absolute;
    if (const int refused = checkInputFile(file, "audio file", absolute); refused != kExitDone)
        return refused;
    // Files and clips keep the path they are given.
    const Held<FNPath> path(new FNPath(absolute.c_str(), kPathFile));
    // Copies of what the reader tells, since the reader itself lives only in the block below.
    double fileRate = 0.0;
    int32_t fileChannels = 0;
    int64_t claimedFrames = 0, heldFrames = 0;
    {
        // The inner block closes this reader before the pool's own medium is made from the same
        // path. The test on the sample rate also rejects a value that is no number.
        const Held<AudioFile> audio(new AudioFile(path.get()));
        if (!audio->isValid() || !(audio->getSampleRate() > 0.0) || audio->getNumChannels() <= 0)
            return failWith(kExitBadInput, "\"" + file + "\" is not an audio file that can be read");
        if (audio->hasFileFlag(AudioFile::kCompressed))
            return failWith(kExitRefused, "\"" + file + "\" is compressed audio, which the pool does not convert yet");
        fileRate = audio->getSampleRate();
        fileChannels = audio->getNumChannels();
        claimedFrames = audio->getClaimedLength();
        heldFrames = audio->getStoredLength();
    }
    // The static cast that follows depends on this test, and the node is needed for the event
    // count and the insertion.
    if (!track->isA("MAudioTrackEvent") || !track->getNode())
        return failWith(kExitRefused, "track " + std::to_string(number) + " is not an audio track");
    // A track plays files of its own width only: an empty one takes the file's, one that
    // holds events keeps its own and refuses another.
    auto* audioTrack = static_cast<MAudioTrackEvent*>(track);
    // Tested before the mono and stereo comparison, which knows two widths only: a file with 6
    // channels would otherwise pass as mono.
    if (fileChannels > 2)
        return failWith(kExitRefused, "\"" + file + "\" has " + std::to_string(fileChannels) +
                                          " channels; an audio track plays mono or stereo files");
    const bool stereoFile = fileChannels == 2;
    // A mono track with events refuses a stereo file; the same track without events goes on and is
    // switched further down.
    if (audioTrack->isStereo() != stereoFile && track->getNode()->getEventCount() > 0)
        return failWith(kExitRefused, "track " + std::to_string(number) + " is " +
                                          (audioTrack->isStereo() ? "stereo" : "mono") + " and \"" + file + "\" is " +
                                          (stereoFile ? "stereo" : "mono"));
    const double projectRate = root->getSampleRate();
    // Rates are compared as whole hertz, so 44100.0 and 44099.98 count as equal. No conversion
    // takes place; a file at 48000 Hz is refused in a project at 44100.
    if (std::lround(fileRate) != std::lround(projectRate))
        return failWith(kExitRefused, "the audio file \"" + file + "\" is at " + std::to_string(std::lround(fileRate)) +
                                          " Hz, the project at " + std::to_string(std::lround(projectRate)) + " Hz");
    // setStereo returns the width the track has afterwards, so a result other than the wanted one
    // means it did not switch. This is the first change made to the project.
    if (audioTrack->isStereo() != stereoFile && audioTrack->setStereo(stereoFile) != stereoFile)
        return failWith(kExitRefused, "track " + std::to_string(number) + " cannot switch to " +
                                          (stereoFile ? "stereo" : "mono"));
    PMediaDescriptor* media = createAudioMedia(path.get());
    auto* clip = dynamic_cast<PAudioClip*>(media);
    // The medium may exist and still be no audio clip, or be empty. It is then released through
    // `media`, because `clip` can be null.
    if (!clip || clip->getLength() <= 0) {
        if (media)
            media->release();
        return failWith(kExitBadInput, "\"" + file + "\" is not an audio file that can be read");
    }
    PPool* pool = root->getPool();
    // The pool answers with the medium it keeps. Anything but this very clip counts as not joined,
    // and the reference is given back.
    if (!pool || pool->addMedia(clip) != clip) {
        clip->release();
        return failWith(kExitBadInput, "the audio file \"" + file + "\" could not join the pool");
    }
    auto* event = new MAudioEvent(clip);
    clip->release(); // the pool and the event hold it
    MContext top(root);
    MContext frame(top, track);
    // The length is set in the clip's frames before the times are read back, as the reported
    // length is derived from it.
    event->setLength(double(clip->getLength()));
    // Converts the global seconds of --at into the time the track uses and stores them as the
    // event's start.
    frame.setEventStartFromGlobal(event, at);
    const double start = frame.eventStartToGlobal(event);
    const double length = frame.eventLengthToGlobal(event);
    const int32_t index = insertNumbered(event, track, root);
    if (index == 0)
        return failWith(kExitRefused, "the audio event could not be placed on track " + std::to_string(number));
    // Filled by position, so the order must follow the fields of ImportedAudio. Swapping two
    // fields of the same type there would go unnoticed by the compiler.
    imported = {file, number, index, nameOf(event), start, length, claimedFrames, heldFrames};
    return kExitDone;
}

// Several files go in with one open and one save; any file refused leaves the project as
// it was.
int commandImportAudio(const CliOptions& options, CliSession& session)
{
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    // The first operand is the project, the remaining ones are the audio files.
    const size_t files = options.operands.size() - 1;
    // One value for every file, or one per file in their order.
    auto nth = [files](const auto& list, const auto& last, size_t k) {
        return list.size() == files ? list[k] : *last;
    };
    std::vector<ImportedAudio> imported(files);
    // The first refusal ends the command before the save. Files already put in exist in memory
    // alone and vanish with the project.
    for (size_t k = 0; k < files; ++k)
        if (const int refused = importAudioFile(root, options.operands[k + 1], nth(options.trackList, options.track, k),
                                                nth(options.atList, options.at, k), imported[k]);
            refused != kExitDone)
            return refused;
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    // Reporting waits until the save has succeeded, so no event is announced that the file does
    // not contain.
    for (const ImportedAudio& event : imported) {
        // A file cut short (a copy or a recording that stopped) plays what it holds.
        if (event.claimedFrames > event.heldFrames)
            std::fprintf(stderr,
                         "lumetra-cli: warning: \"%s\" claims %lld frames but holds %lld; %lld frames are missing\n",
                         event.file.c_str(), (long long)event.claimedFrames, (long long)event.heldFrames,
                         (long long)(event.claimedFrames - event.heldFrames));
        // Prints once per file; in JSON mode that gives one object per line, not an array.
        printText(options, "Event " + std::to_string(event.index) + ": \"" + event.name + "\" at " +
                               seconds3(event.start) + " s, length " + seconds3(event.length) + " s");
        printJson(options, "{\"event\":{\"track\":" + std::to_string(event.track) + ",\"number\":" +
                               std::to_string(event.index) + ",\"name\":" + jsonString(event.name) +
                               ",\"start\":" + seconds3(event.start) + ",\"length\":" + seconds3(event.length) + "}}");
    }
    return kExitDone;
}

// Merges one Standard MIDI File into the project: its tracks go at the end. `damage` says
// what a damaged file lacked, empty when it read whole.
int importMidiFile(MRoot* root, const std::string& file, std::string& damage)
{
    // Taken before the read so that a file which reads without an error but adds nothing can be
    // recognised afterwards.
    const size_t before = PAddTracks::listTracks(root).size();
    if (const int refused = refuseNonFileInput(file); refused != kExitDone)
        return refused;
    if (::access(file.c_str(), R_OK) != 0)
        return failWith(kExitBadInput, "cannot open the MIDI file \"" + file + "\"");
    auto* stream = new FFileStream(1);
    // The stream is released on failure too, as it is counted by reference and not owned by a
    // holder.
    if (!stream->openNative(file.c_str(), "rb")) {
        stream->release();
        return failWith(kExitBadInput, "cannot open the MIDI file \"" + file + "\"");
    }
    auto* filter = new MMidiFilter;
    // Merging adds to the project that is open, instead of treating the file as a project of its
    // own.
    filter->setOptions(MMidiFilter::kMergeOption);
    filter->setStream(stream);
    const bool read = filter->read(root);
    // The verdicts and the damage text are fetched now because the filter is released a few lines
    // below.
    const bool truncated = filter->wasTruncated();
    const bool refused = filter->wasRefused();
    damage = filter->getDamage();
    // The filter goes before the stream it was given is closed and released.
    filter->release();
    stream->close();
    stream->release();
    // Tested before the read result, since a refusal to add the tracks is a different case from a
    // file that cannot be read and has its own exit code.
    if (refused)
        return failWith(kExitRefused, "the MIDI file's tracks were not added");
    // The reader's verdict decides: a file it cannot read is refused (the project is not
    // saved, so its file stays as it was); of a damaged one it keeps the tracks it could
    // read, which go in with a warning.
    const std::string where = damage.empty() ? "" : " (" + damage + ")";
    if (!read)
        return failWith(kExitBadInput, "\"" + file + "\" is not a valid Standard MIDI File" + where);
    // Covers the file that reads without an error but leaves the number of tracks unchanged.
    if (PAddTracks::listTracks(root).size() == before)
        return failWith(kExitBadInput, "\"" + file + "\" is not a valid Standard MIDI File: it holds no track that could be read" + where);
    // The caller warns whenever this text is not empty. A truncated file without details therefore
    // gets a general word, and for a file that was not truncated the text is cleared so that no
    // warning appears.
    if (truncated && damage.empty())
        damage = "damaged";
    else if (!truncated)
        damage.clear();
    return kExitDone;
}

// Several files go in, in their order, with one open and one save; any file refused leaves
// the project as it was.
int commandImportMidi(const CliOptions& options, CliSession& session)
{
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    // Marks where the new tracks begin, which relies on imported tracks going to the end of the
    // list.
    const size_t before = PAddTracks::listTracks(root).size();
    // One text per file, in the order of the operands, so that the warnings can be matched to
    // their files after the save.
    std::vector<std::string> damages(options.operands.size() - 1);
    for (size_t k = 0; k < damages.size(); ++k)
        if (const int refused = importMidiFile(root, options.operands[k + 1], damages[k]); refused != kExitDone)
            return refused;
    // Runs once after all files are in and before the save, not per file.
    project.document->activate();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    // Damaged files still count as imported, so the warning comes after a successful save and the
    // exit code stays kExitDone.
    for (size_t k = 0; k < damages.size(); ++k)
        if (!damages[k].empty())
            std::fprintf(stderr, "lumetra-cli: warning: \"%s\" is %s; the tracks that could be read were imported\n",
                         options.operands[k + 1].c_str(), damages[k].c_str());
    std::string json = "{\"tracks\":[";
    // With 4 tracks before and 2 added, this prints the tracks numbered 5 and 6.
    for (size_t i = before; i < tracks.size(); ++i) {
        const std::string kind = trackKind(root, tracks[i]);
        printText(options, trackLine(i + 1, kind, nameOf(tracks[i])));
        json += std::string(i > before ? "," : "") + "{" + trackFields(i + 1, kind, nameOf(tracks[i])) + "}";
    }
    printJson(options, json + "]}");
    return kExitDone;
}

// An older generation's song or arrangement read into a new project DIR/NAME.lpr. Nothing
// stays behind when the file cannot be read: the folder goes again when it was made here.
// The project an import made and its tracks, as text and JSON.
void printImportedProject(const CliOptions& options, const std::string& name, OpenProject& project,
                          const std::string& file)
{
    // Called once the import is saved. The tracks are listed afresh from the root, so the report
    // shows what the project holds and not what the filter claimed.
    MRoot* root = project.root();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    printText(options, "Project \"" + name + "\" (" + project.file + ") from \"" + file + "\"");
    std::string json = "{\"project\":{\"name\":" + jsonString(name) + ",\"file\":" + jsonString(project.file) +
                       ",\"tracks\":[";
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::string kind = trackKind(root, tracks[i]);
        printText(options, trackLine(i + 1, kind, nameOf(tracks[i])));
        json += std::string(i > 0 ? "," : "") + "{" + trackFields(i + 1, kind, nameOf(tracks[i])) + "}";
    }
    printJson(options, json + "]}}");
}

int commandImportSong(const CliOptions& options, CliSession& session)
{
    // This command's operands start with the source file and end with the folder, as it opens no
    // existing project.
    const std::string& file = options.operands[0];
    std::string absolute;
    if (const int refused = checkInputFile(file, "song", absolute); refused != kExitDone)
        return refused;
    std::string folderText;
    if (const int refused = absoluteOperand(options.operands[1], "DIR", folderText); refused != kExitDone)
        return refused;
    const fs::path folder = folderText;
    std::string name;
    std::string error;
    // The stem drops the last ending only: "Song.v2.arr" gives the name "Song.v2".
    if (!checkProjectName(fs::path(absolute).stem().string(), name, error))
        return failWith(kExitUsage, "the song's name cannot name the project: " + error);
    std::string extension = fs::path(absolute).extension().string();
    // The cast to unsigned char is needed, as tolower is undefined for the negative values a plain
    // char can have.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // ".ARR" and ".arr" select the arrangement reader; all other endings are read as a song.
    const bool arrangement = extension == ".arr";

    OpenProject project;
    bool madeFolder = false;
    // From here on there is a folder and a document to clear away, which the helper below does
    // when the import fails.
    if (const int made = createProject(folder, name, options, session, project, madeFolder); made != kExitDone)
        return made;
    // Releases the document before its folder is deleted, and sets the pointer to null so that
    // OpenProject's destructor does not release it again.
    auto undo = [&](int code, const std::string& message) {
        project.document->release();
        project.document = nullptr;
        std::error_code ignored;
        // remove_all takes the content along, so it must run only for a folder this command made.
        // A folder that existed before keeps all its files.
        if (madeFolder)
            fs::remove_all(folder, ignored);
        return failWith(code, message);
    };
    auto* stream = new FFileStream(1);
    if (!stream->openNative(absolute.c_str(), "rb")) {
        stream->release();
        return undo(kExitBadInput, "cannot open the song \"" + file + "\"");
    }
    auto* filter = new PLumetraSongFilter(arrangement ? PLumetraSongFilter::kArrangement : PLumetraSongFilter::kSong);
    // Users count the arrangement slots from 1, the filter from 0: --arrangement 3 sets the choice
    // 2.
    if (options.arrangement)
        filter->setSlotChoice(*options.arrangement - 1);
    filter->setStream(stream);
    MRoot* root = project.root();
    const bool read = filter->importTo(root);
    // Read while the filter still exists, to tell a file that is too new from one that is broken.
    const bool tooNew = filter->isTooNew();
    // The filter is detached from the stream before either is released.
    filter->setStream(nullptr);
    filter->release();
    stream->close();
    stream->release();
    if (!read) {
        // The most exact reason comes first: too new a version, then an empty slot that was asked
        // for, then a file that cannot be read at all.
        if (tooNew)
            return undo(kExitTooNew, "\"" + file + "\" was made by a version this program cannot read");
        if (options.arrangement)
            return undo(kExitBadInput, "\"" + file + "\" holds no arrangement with tracks in slot " +
                                           std::to_string(*options.arrangement) + ", or it cannot be read");
        return undo(kExitBadInput, "\"" + file + "\" is not a song or arrangement that can be read");
    }
    // Brings the setup's project length in line with the root's, which the import may have
    // changed, before the project is saved.
    if (PArrangeSetup* setup = project.document->getSetup())
        setup->length.setValue(root->getLength());
    project.document->activate();
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printImportedProject(options, name, project, file);
    return kExitDone;
}

// The components of the Components folders (project filters, MIDI modules): the install's,
// and the bundle's when LUMETRA_CONTENTS names one.
void scanComponents()
{
    // The variable is ignored when unset or empty. Its folder is added before the scan, because a
    // folder added later would not be part of it.
    if (const char* contents = std::getenv("LUMETRA_CONTENTS"); contents && *contents)
        FComponentScanner::instance().addFolder((fs::path(contents) / "Components").string());
    FComponentScanner::instance().scan();
}

// Shared by the import and the export, so both answer an unknown name with the same text and a
// usage error.
int refuseUnknownFilter(const std::string& name)
{
    return failWith(kExitUsage, "no project filter is named \"" + name + "\"");
}

int commandImportFilter(const CliOptions& options, CliSession& session)
{
    // The operands are the filter's name, the file and the folder, in that order.
    const std::string& filterName = options.operands[0];
    const std::string& file = options.operands[1];
    std::string absolute;
    if (const int refused = checkInputFile(file, "file", absolute); refused != kExitDone)
        return refused;
    std::string folderText;
    if (const int refused = absoluteOperand(options.operands[2], "DIR", folderText); refused != kExitDone)
        return refused;
    // Must run before the lookup below, which sees only components that are registered by then.
    scanComponents();
    // Asked before createProject, so a mistyped filter name leaves no folder behind.
    if (!FComponentManager::findComponent(kProjectFilterCategory, filterName.c_str()))
        return refuseUnknownFilter(filterName);
    const fs::path folder = folderText;
    std::string name;
    std::string error;
    if (!checkProjectName(fs::path(absolute).stem().string(), name, error))
        return failWith(kExitUsage, "the file's name cannot name the project: " + error);
    OpenProject project;
    bool madeFolder = false;
    if (const int made = createProject(folder, name, options, session, project, madeFolder); made != kExitDone)
        return made;
    PProjectFilterHandler handler;
    const FNPath source(absolute.c_str(), kPathFile);
    // The handler fills the document that createProject made, which is why the project has to
    // exist first.
    if (!handler.importInto(filterName.c_str(), source, project.document)) {
        // Same cleanup as for songs: release, set to null so the destructor does not release
        // again, then delete the folder if it was made here.
        project.document->release();
        project.document = nullptr;
        std::error_code ignored;
        if (madeFolder)
            fs::remove_all(folder, ignored);
        return failWith(kExitBadInput, "the filter \"" + filterName + "\" could not import \"" + file + "\"");
    }
    MRoot* root = project.root();
    // The setup takes over the length the import gave the root, so that both agree in the saved
    // file.
    if (PArrangeSetup* setup = project.document->getSetup())
        setup->length.setValue(root->getLength());
    project.document->activate();
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printImportedProject(options, name, project, file);
    return kExitDone;
}

// The project of the first operand opened for an export into the operand `outIndex` (made
// absolute, and refused when it is no file an export may write).
int openForExport(const CliOptions& options, size_t outIndex, CliSession& session, OpenProject& project, fs::path& out)
{
    // The output operand is checked ahead of the open because that needs no project; whether it
    // may be written comes last, since this is compared with the opened project's file.
    std::string absolute;
    if (const int refused = absoluteOperand(options.operands[outIndex], "OUT", absolute); refused != kExitDone)
        return refused;
    // Set before the open, but meaningful to the caller only when the call returns kExitDone.
    out = absolute;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    return checkExportTarget(out, project);
}

int commandExportFilter(const CliOptions& options, CliSession& session)
{
    const std::string& filterName = options.operands[1];
    fs::path out;
    OpenProject project;
    // The output is the third operand here, as the filter's name stands between it and the
    // project.
    if (const int refused = openForExport(options, 2, session, project, out); refused != kExitDone)
        return refused;
    scanComponents();
    // A usage error, reported before the handler gets to write anything.
    if (!FComponentManager::findComponent(kProjectFilterCategory, filterName.c_str()))
        return refuseUnknownFilter(filterName);
    PProjectFilterHandler handler;
    const FNPath target(out.c_str(), kPathFile);
    if (!handler.exportTo(filterName.c_str(), project.document, target))
        return failWith(kExitExportFailed, "the filter \"" + filterName + "\" could not export to \"" + out.string() + "\"");
    // An export does not go through saveProject, so it notes the written file itself, after
    // success.
    CliSession::noteWritten();
    printText(options, "Exported through \"" + filterName + "\": " + out.string());
    printJson(options, "{\"export\":{\"filter\":" + jsonString(filterName) + ",\"file\":" + jsonString(out.string()) + "}}");
    return kExitDone;
}

int commandExportMidi(const CliOptions& options, CliSession& session)
{
    fs::path out;
    OpenProject project;
    if (const int refused = openForExport(options, 1, session, project, out); refused != kExitDone)
        return refused;
    MRoot* root = project.root();
    // Asked before the output is touched. Without a MIDI track the command shows the note and ends
    // as refused.
    if (PAddTracks::countTracks(project.document, "MMidiTrackEvent") == 0) {
        return refuseWithNote(tr("This project contains no MIDI track!"));
    }
    // The export's question is answered by --type, not by its safe default.
    session.alerts().pressNext(options.type == 0 ? "Type 0" : "Type 1");
    // Receives the reason of a failed save, which the message below adds when there is one.
    FSafeSaveResult result;
    bool written = false;
    const bool saved = saveFileSafely(
        out.string(),
        [&](FFileStream& file) {
            // Made inside the callback because it writes to the stream that saveFileSafely
            // provides, not to the target path.
            auto* filter = new MMidiFilter;
            filter->setStream(&file);
            written = filter->write(root);
            filter->release();
            // Returning false tells saveFileSafely that the content is not good, so an interrupt
            // during the writing counts as a failure even when the filter finished.
            return written && !CliSession::interrupted();
        },
        FSafeSaveMode::replace, &result);
    // Asked before the result of the save, since an interrupt also makes the save fail and
    // deserves its own exit code.
    if (CliSession::interrupted())
        return failWith(CliSession::interruptExitCode(), "interrupted; \"" + out.string() + "\" was not written");
    if (!saved)
        return failWith(kExitExportFailed, "the MIDI file \"" + out.string() + "\" could not be written" +
                                               (result.text.empty() ? std::string() : ": " + result.text));
    CliSession::noteWritten();
    const int32_t count = PAddTracks::countTracks(project.document, "MMidiTrackEvent");
    printText(options, "MIDI file: " + out.string() + ", type " + std::to_string(options.type) + ", " +
                           std::to_string(count) + " MIDI tracks");
    printJson(options, "{\"midi\":{\"file\":" + jsonString(out.string()) + ",\"type\":" + std::to_string(options.type) +
                           ",\"tracks\":" + std::to_string(count) + "}}");
    return kExitDone;
}

// The missing media that an audio event of any track uses, each named; empty when none.
std::string missingInUse(const OpenProject& project)
{
    // Goes through the missing media and looks for an event that plays each of them. Media that
    // lie unused in the pool are left out, as they cannot change the mixdown.
    std::string named;
    for (const auto& [media, line] : project.missing) {
        bool used = false;
        for (MTrackEvent* track : PAddTracks::listTracks(project.root())) {
            MDataNode* node = track->getNode();
            // The loop stops at the first use. Tracks after it are still visited, but `used` keeps
            // their events from being looked at, so a medium is named once at most.
            for (int32_t e = 0; node && !track->isFolder() && e < node->getEventCount() && !used; ++e) {
                // Only audio events count: a missing movie does not stop a mixdown.
                const auto* audio = dynamic_cast<const MAudioEvent*>(node->getEvent(e));
                used = audio && audio->getClip() == media;
            }
        }
        if (used)
            named += (named.empty() ? "" : ", ") + line;
    }
    return named;
}

// Whether an instrument slot of the effects manager holds a plug-in.
bool instrumentLoaded()
{
    // Without an effects manager there is no instrument that could sound, so the answer is no.
    AFxManager* manager = AFxManager::get();
    if (!manager)
        return false;
    for (int32_t slot = 0; slot < AFxManager::kInstrumentSlots; ++slot)
        if (manager->getInstrument(slot))
            return true;
    return false;
}

// The file types the coder engines write, quoted and separated by commas.
std::string exportFormats()
{
    std::string list;
    const int32_t count = FComponentManager::countComponents(CoderEngine::kCategory);
    for (int32_t i = 0; i < count; ++i) {
        // The file type is known to an engine object only, so one is made per component, asked and
        // released again.
        CmObject* made = FComponentManager::createComponent(
            nullptr, CoderEngine::kCategory, FComponentManager::getComponentName(CoderEngine::kCategory, i));
        if (auto* engine = dynamic_cast<CoderEngine*>(made))
            if (const FFileType* type = engine->getFileType())
                list += std::string(list.empty() ? "" : ", ") + "\"" + type->getDescription() + "\"";
        // Released by its base pointer, so that a component which turned out to be no coder engine
        // is given back too.
        if (made)
            made->release();
    }
    return list.empty() ? "none" : list;
}

int commandExportMixdown(const CliOptions& options, CliSession& session)
{
    // Does its own opening instead of calling openForExport, because here the range is checked
    // between the open and the test of the output file.
    std::string absolute;
    if (const int refused = absoluteOperand(options.operands[1], "OUT", absolute); refused != kExitDone)
        return refused;
    fs::path out = absolute;
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    // What the project lacks comes before the range: an empty one has no range either.
    const bool nothingToExport = !hasAudioToExport() && !instrumentLoaded();
    // Without --from the mixdown starts at 0, and without --to it ends with the last event. Both
    // are in seconds.
    const double from = options.from.value_or(0.0);
    const double to = options.to ? *options.to : lastEventEnd(root);
    // Equal ends fail too, and so does a value that is no number. When there is nothing to export
    // this message is held back, so that the note about the missing audio track is shown further
    // down.
    if (!(from < to) && !nothingToExport)
        return failWith(kExitUsage, options.to ? "--from must be before --to"
                                               : "the project has no events after " + seconds3(from) + " s; give --to");
    if (const int refused = checkExportTarget(out, project); refused != kExitDone)
        return refused;
    // Media that would play as silence or at the wrong speed make another mixdown than the
    // project's, unless asked for.
    if (const std::string used = missingInUse(project); !used.empty() && !options.allowMissing)
        return failWith(kExitExportFailed,
                        "the mixdown needs media that are missing or changed: " + used + "; --allow-missing exports without them");
    // A fade still rendering would play as its clip's own audio: an unfaded mixdown.
    if (const int unrendered = finishFadeRenders(project, true); unrendered != kExitDone)
        return unrendered;
    // The command's own guard, unless an instrument could sound without an audio track.
    if (nothingToExport)
        return refuseWithNote(tr("There is no audio track to export!"));
    // A copy of the path that resolvePoolClash may change, which is why the result is read back
    // from it.
    FNPath target(out.string().c_str(), kPathFile);
    // The output may clash with a file of the pool. The answer is to give up, to take another name
    // or to go on, and the first of these writes nothing.
    switch (resolvePoolClash(target)) {
    case PoolClash::cancelled:
        return failWith(kExitRefused, "the mixdown was not exported");
    case PoolClash::renamed:
        // From here on the new name is used for the export and for the messages.
        out = target.nativePath();
        break;
    case PoolClash::none:
        break;
    }
    // The file is written at the engine's rate, which the project's setup chose.
    const int32_t projectRate = int32_t(std::lround(root->getSampleRate()));
    // Compared in whole hertz. A difference is an error and not converted, since the file would
    // otherwise have another rate than the project.
    const int32_t engineRate = int32_t(std::lround(TGTransport::instance().getSampleRate()));
    if (engineRate != projectRate)
        return failWith(kExitExportFailed, "the audio engine runs at " + std::to_string(engineRate) +
                                               " Hz, not at the project's " + std::to_string(projectRate) + " Hz");
    MixdownExportOptions job;
    job.start = TTime(gSecondsDomain, from);
    job.end = TTime(gSecondsDomain, to);
    // Must be the description of a known file type; an unknown one is answered below with the list
    // of formats.
    job.fileType = options.format.value_or("Wave File");
    job.path = out.string();
    // Without this option the job keeps its own default sample format; the two fields are set
    // together.
    if (options.floatSamples) {
        job.sampleSize = 4;
        job.floatSamples = true;
    }
    job.settings = options.controls;
    job.tags = options.tags;
    // Hands over the session's interrupt flag, so the running export can notice an interrupt by
    // itself.
    job.abort = CliSession::interruptFlag();
    const MixdownExportResult result = PAudioExport::runHeadless(job);
    // Comes first because an interrupted export can also carry a failure status, and the caller
    // should see the interrupt's exit code.
    if (CliSession::interrupted() || result.status == MixdownExportStatus::kAborted)
        return failWith(CliSession::interruptExitCode(), "interrupted; \"" + out.string() + "\" was not written");
    // A bad setting and an unknown type are faults of the command line, so they give the usage
    // code instead of an export failure.
    if (result.status == MixdownExportStatus::kBadSetting)
        return failWith(kExitUsage, result.message);
    if (result.status == MixdownExportStatus::kUnknownFileType)
        return failWith(kExitUsage, result.message + " The formats are: " + exportFormats() + ".");
    if (!result.ok())
        return failWith(kExitExportFailed, result.message.empty() ? "the mixdown export failed" : result.message);
    // What was written, as the export reports it.
    if (result.files.empty() || result.rate <= 0)
        return failWith(kExitExportFailed, "the mixdown export wrote no file");
    CliSession::noteWritten();
    // The frames were written at result.rate, so 96000 frames at 48000 Hz give 2.000 s. The test
    // above keeps the divisor above zero.
    const double length = double(result.frames) / double(result.rate);
    std::string files;
    // An export may write several files. All lines repeat the same frames, length and format,
    // which belong to the result as a whole.
    for (const std::string& file : result.files) {
        printText(options, "Mixdown: " + file + ", " + std::to_string(result.frames) + " frames, " + seconds3(length) +
                               " s, " + std::to_string(result.rate) + " Hz, " + std::to_string(result.bits) + "-bit, " +
                               std::to_string(result.channels) + (result.channels == 1 ? " channel" : " channels"));
        files += std::string(files.empty() ? "" : ",") + jsonString(file);
    }
    // "file" holds the first name for readers that expect one, "files" the whole list. Taking the
    // front is possible because an empty list was refused above.
    printJson(options, "{\"mixdown\":{\"file\":" + jsonString(result.files.front()) + ",\"files\":[" + files +
                           "],\"frames\":" + std::to_string(result.frames) + ",\"seconds\":" + seconds3(length) +
                           ",\"rate\":" + std::to_string(result.rate) + ",\"bits\":" + std::to_string(result.bits) +
                           ",\"channels\":" + std::to_string(result.channels) + "}}");
    return kExitDone;
}


// --- Effect slots ---------------------------------------------------------------------------

// A slot as the command line names it.
struct EffectSlot {
    int32_t kind = 0;  // the mixer's slot kinds: 0 send, 1 master, 2 channel insert, 4 instrument
    int32_t track = 0; // inserts: the track number from 1
    int32_t slot = 0;  // from 0
    std::string name;  // as given
};

// Splits KIND:SLOT or insert:TRACK:SLOT and checks the slot against the number the mixer has.
// Whether the track exists is left to commandSetEffect, which has the project open.
bool parseEffectSlot(const std::string& text, EffectSlot& out, std::string& error)
{
    out.name = text;
    // Accepts whole numbers from 1 to 100000. The upper bound keeps the value within 32 bits for
    // the cast.
    const auto number = [](const std::string& part, int32_t& value) {
        int64_t whole = 0;
        if (!parseWholeNumber(part, whole) || whole < 1 || whole > 100000)
            return false;
        value = int32_t(whole);
        return true;
    };
    // Without a colon the kind is the whole text and the rest is empty, so "send" alone fails with
    // the message that shows the right form.
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    int32_t slot = 0;
    int32_t limit = 0;
    if (kind == "insert") {
        // For "insert:3:2" the rest is "3:2", which gives track 3 and slot 2; the slot is stored
        // as 1.
        const size_t second = rest.find(':');
        if (second == std::string::npos || !number(rest.substr(0, second), out.track) ||
            !number(rest.substr(second + 1), slot)) {
            error = "the slot \"" + text + "\" is not insert:TRACK:SLOT";
            return false;
        }
        out.kind = ZOVEffectTypeValue::kInsertSlot;
        limit = ZOVChannel::kInsertSlots;
    } else if (kind == "send" || kind == "master" || kind == "instrument") {
        if (!number(rest, slot)) {
            error = "the slot \"" + text + "\" is not " + kind + ":NUMBER";
            return false;
        }
        out.kind = kind == "send" ? ZOVEffectTypeValue::kSendSlot
                   : kind == "master" ? ZOVEffectTypeValue::kMasterSlot
                                      : ZOVEffectTypeValue::kInstrumentSlot;
        limit = kind == "send" ? ZOVMixerDevice::kSendSlots : kind == "master" ? ZOVMixerDevice::kMasterSlots
                                                                               : ZOVMixerDevice::kInstrumentSlots;
    } else {
        error = "unknown slot \"" + text + "\"; slots are insert:TRACK:SLOT, send:S, master:S and instrument:S";
        return false;
    }
    // The lower bound was already enforced by the number helper, so the upper one is enough.
    if (slot > limit) {
        error = "there is no slot " + std::to_string(slot) + " of that kind; " + kind + " slots count 1 to " +
                std::to_string(limit);
        return false;
    }
    // The command line counts from 1, the mixer's arrays and the effects manager from 0.
    out.slot = slot - 1;
    return true;
}

std::string plugInNames(AFxManager& manager)
{
    std::string names;
    // Runs over the list indexes; entries for which getPlugInInfo fails are left out of the names.
    for (int32_t i = 0; i < manager.getListedCount(); ++i) {
        std::string name;
        if (manager.getPlugInInfo(i, nullptr, &name, nullptr, nullptr))
            names += std::string(names.empty() ? "" : ", ") + "\"" + name + "\"";
    }
    return names.empty() ? "none is installed" : names;
}

// The mixer channel of track N, none when the track has none.
ZOVChannel* trackChannel(MRoot* root, int32_t number) { return trackStrip(root, number); }

// --- MIDI effect slots (midi-insert:TRACK:SLOT, midi-send:TRACK:SLOT) ---

bool isMidiEffectSlot(const std::string& text) { return text.rfind("midi-", 0) == 0; }

// Insert slots 1-5 (slot 0 holds the track's parameters) and sends 1-4 of track N's channel.
bool parseMidiEffectSlot(const std::string& text, bool& isInsert, int32_t& track, int32_t& slot, std::string& error)
{
    // Same splitting as for the plug-in slots, but both kinds name a track, so two colons are
    // needed.
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    if (kind != "midi-insert" && kind != "midi-send") {
        error = "unknown slot \"" + text + "\"; MIDI slots are midi-insert:TRACK:SLOT and midi-send:TRACK:SLOT";
        return false;
    }
    isInsert = kind == "midi-insert";
    const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    const size_t second = rest.find(':');
    int64_t number = 0;
    int64_t index = 0;
    // The parts are joined with "or" in this order so that the text behind the second colon is
    // only cut out once that colon is known to exist.
    if (second == std::string::npos || !parseWholeNumber(rest.substr(0, second), number) || number < 1 ||
        number > 100000 || !parseWholeNumber(rest.substr(second + 1), index)) {
        error = "the slot \"" + text + "\" is not " + kind + ":TRACK:SLOT";
        return false;
    }
    // One insert slot less than the channel has, because slot 0 is not offered to users.
    const int32_t limit = isInsert ? PMidiChannel::kInsertSlots - 1 : PMidiChannel::kSends;
    if (index < 1 || index > limit) {
        error = "there is no slot " + std::to_string(index) + " of that kind; " + kind + " slots count 1 to " +
                std::to_string(limit);
        return false;
    }
    track = int32_t(number);
    // Inserts keep their number, since index 0 is taken by the parameters; sends are shifted. So
    // midi-insert:2:1 means index 1 and midi-send:2:1 means index 0.
    slot = isInsert ? int32_t(index) : int32_t(index - 1);
    return true;
}

int commandSetMidiEffect(const CliOptions& options, CliSession& session)
{
    bool isInsert = true;
    int32_t number = 0;
    int32_t slot = 0;
    std::string error;
    const std::string& slotName = options.operands[1];
    // All operand and option checks up to the open need no project, so mistakes are answered
    // before one is loaded.
    if (!parseMidiEffectSlot(slotName, isInsert, number, slot, error))
        return failWith(kExitRefused, error);
    // A value named by its tag reads like a plug-in's INDEX=VALUE when VALUE is 0 or 1.
    std::vector<std::pair<std::string, int32_t>> named = options.namedParameters;
    for (const auto& [index, value] : options.parameters) {
        // The numbered form allows fractions for plug-ins. A MIDI effect's values are whole, so
        // 0.5 is refused here.
        if (value != std::floor(value))
            return failWith(kExitUsage, "a MIDI effect slot takes --param as NAME=VALUE with a whole VALUE");
        // Turns the number back into text, as it is a tag name here: 7=1 becomes the name "7" with
        // the value 1.
        named.emplace_back(std::to_string(index), int32_t(value));
    }
    if (options.program)
        return failWith(kExitUsage, "a MIDI effect slot takes no --program, and --param as NAME=VALUE");
    if (options.operands[2] == "none" && !named.empty())
        return failWith(kExitUsage, "an emptied slot takes no --param");
    // The word "none" stands for the entry that means no effect, so emptying a slot takes the same
    // way as filling it.
    const std::string wanted = options.operands[2] == "none" ? PMidiEffectBase::kNoEffect : options.operands[2];
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(project.root());
    // The lower bound needs no test, as parseMidiEffectSlot accepts track numbers from 1 on.
    if (number > int32_t(tracks.size()))
        return failWith(kExitRefused, "there is no track " + std::to_string(number) + "; the project has " +
                                          std::to_string(tracks.size()) + " tracks");
    auto* event = dynamic_cast<MMidiTrackEvent*>(tracks[size_t(number - 1)]);
    MMidiTrack* midi = event ? event->getMidiTrack() : nullptr;
    PMidiChannel* channel = midi ? midi->getChannel() : nullptr;
    if (!channel)
        return failWith(kExitRefused, "track " + std::to_string(number) + " is not a MIDI track");
    // What a slot's menu offers, as a user sees it: the program's effects and the MIDI modules
    // the scan finds, as at the program's start.
    scanComponents();
    const PEffectListValue offered;
    // The name must match an entry of the list exactly. The list is made after the scan, so that
    // it includes the modules found.
    if (!offered.containsString(wanted.c_str())) {
        std::string names;
        for (int32_t i = 0; i < offered.countStrings(); ++i)
            names += std::string(names.empty() ? "" : ", ") + "\"" + offered.getStringAt(i) + "\"";
        return failWith(kExitUsage, "no MIDI effect \"" + options.operands[2] + "\"; the MIDI effects are " +
                                        (names.empty() ? std::string("none") : names));
    }
    channel->setEffect(isInsert, slot, wanted.c_str());
    // Read back from the channel, because setEffect returns nothing that is looked at: the name in
    // the slot shows whether the effect was taken.
    PMidiEffectBase* effect = isInsert ? channel->getInsert(slot) : channel->getSend(slot);
    if (!effect || wanted != effect->getName().text())
        return failWith(kExitRefused, "\"" + wanted + "\" cannot go into " + slotName);
    // Values are set one after another. When a later one is refused, the earlier ones are lost
    // with the unsaved project.
    for (const auto& [name, number] : named) {
        UValue* value = effect->getParameterTag(name.c_str());
        // The two automation switches are reported like names that do not exist, so they cannot be
        // set from here.
        if (!value || name == "readEnable" || name == "writeEnable")
            return failWith(kExitUsage, "\"" + wanted + "\" has no value \"" + name + "\"");
        // Both ends of the range are allowed. The test comes before the change, so a value is
        // refused and not clipped.
        if (number < value->getMin() || number > value->getMax())
            return failWith(kExitUsage, "\"" + name + "\" of \"" + wanted + "\" goes from " +
                                            std::to_string(value->getMin()) + " to " + std::to_string(value->getMax()) +
                                            ", not " + std::to_string(number));
        // As a control edits it: the effect takes it up for playing too.
        value->changeValue(number);
    }
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printText(options, slotName + ": " + wanted);
    printJson(options, "{\"slot\":" + jsonString(slotName) + ",\"effect\":" + jsonString(wanted) + "}");
    return kExitDone;
}

int commandSetEffect(const CliOptions& options, CliSession& session)
{
    // The prefix decides: slots that start with "midi-" go to the MIDI effects, everything else is
    // taken as a plug-in slot.
    if (isMidiEffectSlot(options.operands[1]))
        return commandSetMidiEffect(options, session);
    if (!options.namedParameters.empty())
        return failWith(kExitUsage, "a plug-in slot's --param takes INDEX=VALUE, VALUE from 0 to 1");
    EffectSlot slot;
    std::string error;
    if (!parseEffectSlot(options.operands[1], slot, error))
        return failWith(kExitRefused, error);
    const std::string& plugIn = options.operands[2];
    // An emptied slot has no effect to receive a program or parameters, so the combination is
    // refused before the project is opened.
    if (plugIn == "none" && (options.program || !options.parameters.empty()))
        return failWith(kExitUsage, "an emptied slot takes no --program or --param");
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    AFxManager* manager = AFxManager::get();
    if (!mixer || !manager)
        return failWith(kExitRefused, "the studio has no mixer");
    // Stays at -1 for send, master and instrument slots, which belong to no track's channel.
    int32_t channel = -1;
    if (slot.kind == ZOVEffectTypeValue::kInsertSlot) {
        const size_t count = PAddTracks::listTracks(project.root()).size();
        // Tested apart from the channel lookup, so that a track that does not exist and one
        // without a mixer channel get different messages.
        if (slot.track > int32_t(count))
            return failWith(kExitRefused, "there is no track " + std::to_string(slot.track) + "; the project has " +
                                              std::to_string(count) + " tracks");
        ZOVChannel* strip = trackChannel(project.root(), slot.track);
        if (!strip)
            return failWith(kExitRefused, "track " + std::to_string(slot.track) + " has no mixer channel");
        channel = strip->getNumber();
    }
    // Stays at -1 for "none". The menu value and the check after the change both build on that.
    int32_t index = -1;
    if (plugIn != "none") {
        index = manager->findPlugIn(plugIn, -1);
        if (index < 0)
            return failWith(kExitRefused, "no plug-in \"" + plugIn + "\"; the plug-ins are " + plugInNames(*manager));
        // One that the scan found bad (it crashed or failed in the scanner) is not loaded here.
        if (const AFxEntry* entry = manager->getPlugInEntry(index); entry && entry->bad != 0)
            return failWith(kExitRefused, "the plug-in \"" + plugIn + "\" could not be examined and is not offered");
    }
    // Through the slot's menu, as a user picks it: a new effect starts on.
    UValue* menu = nullptr;
    if (slot.kind == ZOVEffectTypeValue::kInsertSlot)
        menu = trackChannel(project.root(), slot.track)->queryParameterKind5(ZOVChannel::kTagInsertType0 + slot.slot);
    else if (slot.kind == ZOVEffectTypeValue::kSendSlot)
        menu = &mixer->sendTypes_[size_t(slot.slot)];
    else if (slot.kind == ZOVEffectTypeValue::kMasterSlot)
        menu = &mixer->masterTypes_[size_t(slot.slot)];
    else
        menu = &mixer->instrumentTypes_[size_t(slot.slot)];
    // An insert's menu is looked up by tag and may be missing; the other kinds take the address of
    // an array element.
    if (!menu)
        return failWith(kExitRefused, slot.name + " has no effect menu");
    // Menu entry 0 is the empty one, so the plug-in with list index 3 is entry 4, and -1 for
    // "none" gives 0, which empties the slot.
    menu->changeValue(index + 1);
    // Asked afresh from the manager, since changing the menu is what makes or removes the effect.
    ANEffect* effect = manager->getEffect(slot.kind, channel, slot.slot);
    // A plug-in its shell only described is examined when it is first made, and may fail there.
    if (const AFxEntry* entry = index >= 0 ? manager->getPlugInEntry(index) : nullptr; entry && entry->bad != 0)
        return failWith(kExitRefused, "the plug-in \"" + plugIn + "\" could not be examined and is not offered");
    // Fails when a slot to be emptied still holds an effect, when one to be filled is empty, or
    // when the effect in it is another plug-in than the one chosen.
    if ((index < 0) != (effect == nullptr) || (effect && effect->listIndex != index))
        return failWith(kExitRefused, "\"" + plugIn + "\" cannot go into " + slot.name);
    if (effect) {
        if (options.program) {
            // Programs count from 0: with 16 programs, 0 to 15 are accepted.
            if (*options.program >= effect->getNumPrograms())
                return failWith(kExitRefused, "\"" + plugIn + "\" has " + std::to_string(effect->getNumPrograms()) +
                                                  " programs; there is no program " + std::to_string(*options.program));
            // The program is chosen before the parameters are set, so that the given parameter
            // values are applied on top of it.
            effect->setProgram(*options.program);
        }
        for (const auto& [parameter, value] : options.parameters) {
            // Parameters also count from 0, so the first refused index is the number of parameters
            // itself.
            if (parameter >= effect->getNumParams())
                return failWith(kExitRefused, "\"" + plugIn + "\" has " + std::to_string(effect->getNumParams()) +
                                                  " parameters; there is no parameter " + std::to_string(parameter));
            effect->setParameter(parameter, float(value));
        }
    }
    // The slot was changed in memory only until here; all refusals above leave the project file
    // untouched.
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printText(options, slot.name + ": " + (effect ? effect->getPluginName() : std::string("none")));
    printJson(options, "{\"slot\":" + jsonString(slot.name) + ",\"plugin\":" +
                           (effect ? jsonString(effect->getPluginName()) : std::string("null")) + "}");
    return kExitDone;
}

// Connects a MIDI track to the input of an instrument. It goes from the track to the instrument
// slot, from its effect to the synth device's input, and refuses at the first link that is
// missing.
int commandRouteMidi(const CliOptions& options, CliSession& session)
{
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(project.root());
    // Both the track and the instrument option are read without a test, and only their upper
    // limits are checked here: they must be present and count from 1.
    const int32_t number = *options.track;
    if (number > int32_t(tracks.size()))
        return failWith(kExitRefused, "there is no track " + std::to_string(number) + "; the project has " +
                                          std::to_string(tracks.size()) + " tracks");
    auto* track = dynamic_cast<MMidiTrack*>(tracks[size_t(number - 1)]->getTrack());
    if (!track)
        return failWith(kExitRefused, "track " + std::to_string(number) + " is not a MIDI track");
    const int32_t slot = *options.instrument;
    if (slot > ZOVMixerDevice::kInstrumentSlots)
        return failWith(kExitRefused, "there is no instrument slot " + std::to_string(slot) +
                                          "; instrument slots count 1 to " +
                                          std::to_string(ZOVMixerDevice::kInstrumentSlots));
    AFxManager* manager = AFxManager::get();
    // Slots count from 1 for users and from 0 for the manager.
    ANEffect* effect = manager ? manager->getInstrument(slot - 1) : nullptr;
    if (!effect)
        return failWith(kExitRefused, "instrument slot " + std::to_string(slot) + " holds no plug-in");
    ZOVSynthDevice* device = ZOVSynthDevice::get();
    // An effect can sit in an instrument slot and still have no MIDI input; this lookup tells the
    // two apart.
    ZOVSynthInput* input = device ? device->findInputForEffect(effect) : nullptr;
    if (!input)
        return failWith(kExitRefused, "\"" + std::string(effect->getPluginName()) + "\" takes no MIDI");
    track->setOutputDevice(input);
    // The result of the routing is checked on the track's output port, as setting the device
    // reports nothing here. Without a real connection nothing is saved.
    if (track->getOutputPort() == nullptr || !track->getOutputPort()->isConnectedTo(input))
        return failWith(kExitRefused, "track " + std::to_string(number) + " could not be routed to " +
                                          input->getName().text());
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printText(options, "Track " + std::to_string(number) + " plays " + input->getName().text());
    printJson(options, "{\"route\":{\"track\":" + std::to_string(number) + ",\"instrument\":" +
                           std::to_string(slot) + ",\"port\":" + jsonString(input->getName().text()) + "}}");
    return kExitDone;
}

} // namespace

// Compares the word exactly, so one command matches at most, and the handler's exit code is passed
// on unchanged. A new command needs its line here, or it is answered as unknown.
int runCommand(const CliOptions& options, CliSession& session)
{
    if (options.command == "set-effect")
        return commandSetEffect(options, session);
    if (options.command == "route-midi")
        return commandRouteMidi(options, session);
    if (options.command == "new")
        return commandNew(options, session);
    if (options.command == "info")
        return commandInfo(options, session);
    if (options.command == "add-track")
        return commandAddTrack(options, session);
    if (options.command == "import-audio")
        return commandImportAudio(options, session);
    if (options.command == "import-video")
        return commandImportVideo(options, session);
    if (options.command == "import-midi")
        return commandImportMidi(options, session);
    if (options.command == "import-song")
        return commandImportSong(options, session);
    if (options.command == "import-filter")
        return commandImportFilter(options, session);
    if (options.command == "export-filter")
        return commandExportFilter(options, session);
    if (options.command == "export-midi")
        return commandExportMidi(options, session);
    if (options.command == "export-mixdown")
        return commandExportMixdown(options, session);
    if (options.command == "play")
        return commandPlay(options, session);
    if (options.command == "record")
        return commandRecord(options, session);
    if (options.command == "process")
        return commandProcess(options, session);
    if (options.command == "midi")
        return commandMidi(options, session);
    if (options.command == "logical")
        return commandLogical(options, session);
    if (options.command == "drummap")
        return commandDrumMap(options, session);
    if (options.command == "grab-cd")
        return commandGrabCD(options, session);
    if (options.command == "cleanup")
        return commandCleanup(options, session);
    if (options.command == "set-mixer")
        return commandSetMixer(options, session);
    if (options.command == "score")
        return commandScore(options, session);
    if (options.command == "fetch")
        return commandFetch(options, session);
    if (options.command == "web-serve")
        return commandWebServe(options, session);
    if (options.command == "peer-hello")
        return commandPeerHello(options, session);
    // Reached when no comparison matched, so a misspelt command is a usage error and touches no
    // project.
    return failWith(kExitUsage, "unknown command \"" + options.command + "\"");
}

} // namespace lumetra::cli
