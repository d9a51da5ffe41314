/*
 * Writes the edits of a list of clips into their audio files, over the old ones or into new ones.
 * It first looks for a file that other pool items use, since that settles which question the user
 * gets, and one answer then holds for the whole list. The clips are flattened one by one with the
 * audio device paused, and the pool's versions are renumbered once the device runs again.
 */
#include "audio/editing/MFreezeEdits.h"

#include "audio/clips/PAudioClip.h"
#include "foundation/text/UTranslator.h"
#include "model/PPool.h"
#include "model/ProgressDisplayForwarder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"

#include <initializer_list>
#include <string>

namespace lumetra {

namespace {

// Translates the message and the button texts, so callers pass the untranslated strings. The
// result counts buttons from 1 in the order given.
int32_t ask(dialogs::AlertKind kind, const char* message, std::initializer_list<const char*> buttons)
{
    dialogs::AlertRequest request;
    request.kind = kind;
    request.message = tr(message);
    for (const char* button : buttons)
        request.buttons.emplace_back(tr(button));
    return dialogs::alertBackend().run(request).button;
}

// The audio device is paused for the whole flattening and resumed on every way out.
class PlaybackPause {
public:
    PlaybackPause() { PPool::suspendAudioDevice(); }
    ~PlaybackPause() { PPool::resumeAudioDevice(); }
    // Not copyable, because a copy's destructor would resume the device a second time.
    PlaybackPause(const PlaybackPause&) = delete;
    PlaybackPause& operator=(const PlaybackPause&) = delete;
};

} // namespace

bool flattenClips(const std::vector<PAudioClip*>& clips)
{
    if (clips.empty())
        return true;
    const char* question =
        clips.size() == 1 ? "Replace original or create new file?" : "Replace originals or create new files?";

    // A file that another pool item keeps as a version of its own must stay as it is.
    PPool* pool = nullptr;
    bool newFile = false;
    // One shared file decides for the whole list, so the search stops there. The pool comes from
    // the first edited clip that has an owner and is asked about the others too, so the clips have
    // to belong to one pool.
    for (PAudioClip* clip : clips) {
        if (!clip || !clip->hasEdits())
            continue;
        if (!pool)
            pool = clip->getOwner();
        if (pool && !pool->isOnlyUserOfFile(clip)) {
            newFile = true;
            break;
        }
    }
    if (!newFile) {
        const int32_t answer = ask(dialogs::AlertKind::caution, question, {"Replace", "New File", "Cancel"});
        // Any result other than the first two buttons counts as cancelling, and no file has been
        // touched yet.
        if (answer != 1 && answer != 2)
            return false;
        newFile = answer == 2;
    } else if (ask(dialogs::AlertKind::caution,
                   "You selected clips that have more than one version!\nThose files can not be replaced, but new "
                   "files will be created!",
                   {"New File", "Cancel"}) != 1) {
        return false;
    }

    bool allFlattened = true;
    {
        PlaybackPause pause;
        for (PAudioClip* clip : clips) {
            if (!clip || !clip->hasEdits())
                continue;
            dialogs::ProgressRequest request;
            request.title = tr("Flattening file...");
            request.timeEstimate = true;
            dialogs::ProgressBackend& display = dialogs::progressBackend();
            display.begin(request);
            if (!clip->getName().isEmpty())
                display.setText(clip->getName().text());
            ProgressDisplayForwarder progress;
            const bool flattened = clip->flatten(newFile ? PAudioClip::kFlattenNewFile : 0, nullptr, &progress);
            // The display is closed before a failure is reported, so the alert does not appear on
            // top of a running progress display.
            display.end();
            if (!flattened) {
                // The next clip is flattened all the same; the user hears which one failed.
                allFlattened = false;
                dialogs::AlertRequest failure;
                failure.kind = dialogs::AlertKind::note;
                failure.message = std::string(tr("The file could not be flattened:")) + "\n" + clip->getName().text();
                failure.buttons.emplace_back(tr("OK"));
                dialogs::alertBackend().run(failure);
            }
        }
    }
    // Without an edited clip that has an owner, no pool was found and there is nothing to
    // renumber.
    if (pool)
        pool->renumberVersions();
    return allFlattened;
}

} // namespace lumetra
