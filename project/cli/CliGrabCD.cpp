// lumetra-cli grab-cd P --drive DEV|IMAGE.cue --tracks N[,N]... [--folder F]: the CD's
// tracks (numbers from 1) grabbed as Wave files named "Track NN" into the folder (the
// project's audio folder unless given) and put into the pool; then saved.
#include "audio/clips/PAudioClip.h"
#include "audio/files/cd/LinuxAudioCDGrabber.h"
#include "foundation/object/FAutoRelease.h"
#include "model/MRoot.h"
#include "model/PAudioMedia.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "project/cli/CliProject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace lumetra::cli {

namespace {

// The files of a run, in the order they were grabbed.
struct GrabbedFiles final : AudioCDGrabListener {
    // Held by the callbacks while they append to either list. The command reads both lists without
    // it, which is sound only after waitForRun() has returned.
    std::mutex lock;
    std::vector<std::string> paths;
    void grabbingFinished() override {}
    void progressChanged(double) override {}
    void fileStarted(FNPath*, int32_t) override {}
    void fileGrabbed(FNPath* path) override
    {
        std::lock_guard hold(lock);
        paths.push_back(path->nativePath());
    }
    void trackFailed(int32_t track) override
    {
        std::lock_guard hold(lock);
        failed.push_back(track);
    }
    // Tracks counted from 0, as the grabber counts them; the command adds 1 for its message, so an
    // entry of 4 is reported as track 5.
    std::vector<int32_t> failed;
};

// stat() follows symbolic links, so a link to a folder passes; a path that doesn't exist or can't
// be examined counts as no folder.
bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// Folder, drive, disc and every track number are checked before startGrabbing(), the first step
// that writes audio. The clips join the pool only after the whole run has ended without a failed
// track, and the project is saved once, after the last of them.
int commandGrabCD(const CliOptions& options, CliSession& session)
{
    if (!options.drive || options.tracks.empty())
        return failWith(kExitUsage, "grab-cd needs --drive and --tracks");
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    PPool* pool = root ? root->getPool() : nullptr;
    if (!pool)
        return failWith(kExitRefused, "the project has no pool");

    std::string folder;
    if (options.folder) {
        if (const int said = absoluteOperand(*options.folder, "--folder", folder); said != kExitDone)
            return said;
    } else if (FReleasedPtr<FNPath> audio(pool->makeAudioFolderPath()); audio) {
        folder = audio->nativePath();
    }
    // Leaves a single slash when "/Track" is appended below: "/music/cd//" becomes "/music/cd".
    // The size test keeps a lone "/" from shrinking to nothing.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The folder is empty when --folder is absent and the pool gives no audio folder path.
    if (folder.empty() || !isFolder(folder))
        return failWith(kExitBadInput, "\"" + folder + "\" is not a folder the files can go to");

    struct stat drive {};
    // Tested apart from isDiscSource() so that a mistyped path gets a message of its own.
    if (::stat(options.drive->c_str(), &drive) != 0)
        return failWith(kExitBadInput, "there is no drive or image \"" + *options.drive + "\"");
    if (std::string why; !isDiscSource(*options.drive, why))
        return failWith(kExitBadInput, "\"" + *options.drive + "\" " + why);
    LinuxAudioCDGrabber grabber(&openCdioDisc, {*options.drive});
    auto* grabbed = new GrabbedFiles;
    grabber.setListener(grabbed);
    // The drive given, at its fastest; the program's stored choices stay as they are.
    grabber.readToc();
    grabber.setSpeed(grabber.getSpeedCount() - 1);
    const int32_t count = grabber.getTrackCount();
    if (count == 0)
        return failWith(kExitBadInput, "\"" + *options.drive + "\" holds no disc whose tracks can be read");
    for (const int32_t number : options.tracks) {
        // The user counts from 1 and the grabber from 0: on a disc of 12 tracks, 12 passes and
        // selects index 11, while 13 is refused. Returning halfway through the loop leaves earlier
        // tracks selected, but nothing has been grabbed yet.
        if (number > count)
            return failWith(kExitUsage, "the disc has " + std::to_string(count) + " tracks, not " +
                                            std::to_string(number));
        if (!grabber.isAudioTrack(number - 1))
            return failWith(kExitRefused, "track " + std::to_string(number) + " of the disc holds data, not audio");
        grabber.setTrackSelected(number - 1, true);
    }
    // "Track" is the stem of the file names, not a subfolder.
    grabber.setDestination(FNPath((folder + "/Track").c_str(), kPathFile));
    if (!grabber.startGrabbing())
        return failWith(kExitRefused, "the disc could not be read");
    // The grabbing goes on after startGrabbing() returns, so the lists of files and failures are
    // complete only from here on.
    grabber.waitForRun();
    if (!grabbed->failed.empty()) {
        // Nothing of a track the disc stopped reading is kept, and the run's other files go
        // with it: the project stays as it was and its folder holds nothing it does not use.
        for (const std::string& file : grabbed->paths)
            ::unlink(file.c_str());
        std::string numbers;
        for (const int32_t track : grabbed->failed)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(track + 1);
        return failWith(kExitExportFailed, std::string(grabbed->failed.size() == 1 ? "track " : "tracks ") +
                                               numbers + " could not be read to the end; nothing was grabbed");
    }
    // Compared with the grabber's own selection, not the length of --tracks, where a number may
    // stand twice. An empty list is left to the next test, whose message names the folder.
    if (int32_t(grabbed->paths.size()) != grabber.countSelectedTracks() && !grabbed->paths.empty())
        return failWith(kExitRefused, "only " + std::to_string(grabbed->paths.size()) + " of the tracks were grabbed");
    if (grabbed->paths.empty())
        return failWith(kExitRefused, "no track could be grabbed into \"" + folder + "\"");

    std::string list;
    for (const std::string& file : grabbed->paths) {
        const Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
        PMediaDescriptor* media = createAudioMedia(path.get());
        auto* clip = dynamic_cast<PAudioClip*>(media);
        // Only the clip itself as the answer counts as joined. On any other answer, or when the
        // media is no audio clip, the reference held here is released before the command gives up.
        if (!clip || pool->addMedia(clip) != clip) {
            if (media)
                media->release();
            return failWith(kExitBadInput, "the grabbed file \"" + file + "\" could not join the pool");
        }
        // Taken after addMedia(), so it is the name the clip carries in the pool, and before this
        // function lets go of its reference.
        const CmStr name = clip->getName();
        clip->release(); // the pool holds it
        printText(options, "Grabbed \"" + std::string(name.text()) + "\" (" + file + ")");
        if (!list.empty())
            list += ',';
        list.append("{\"name\":").append(jsonString(name.text())).append(",\"file\":").append(jsonString(file)).append("}");
    }
    // A clip that fails to join returns before this point, so the project file never receives part
    // of a run. The JSON object waits for the save, while the text lines appear as each clip
    // joins.
    if (const int saved = saveProject(project); saved != kExitDone)
        return saved;
    printJson(options, "{\"grabbed\":[" + list + "]}");
    return kExitDone;
}

} // namespace lumetra::cli
