// The clip's edit history: one entry per applied audio command, oldest first, with the
// positions of the edits in the current audio, the undo clean-up when the history goes,
// and the reconstruction of the edited audio from the unprocessed file.

#include "audio/clips/PAudioClip.h"

#include "audio/clips/PAudioCommand.h"
#include "audio/clips/PEventActionFilter.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FArchive.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <vector>

namespace lumetra {

namespace {

std::vector<PAudioEditData*> entriesOf(const CmLinkedList& history)
{
    std::vector<PAudioEditData*> entries;
    CmLinkedListIterator it(history);
    while (!it.isDone())
        entries.push_back(static_cast<PAudioEditData*>(it.next()));
    return entries;
}

bool changesLength(const PAudioCommand* command) { return command && command->getPositionChange() != 0; }

} // namespace

const CmLinkedList& PAudioClip::getEditHistory() const { return history_; }

void PAudioClip::addEditEntry(PAudioEditData* entry)
{
    if (!entry)
        return;
    if (PAudioCommand* command = entry->getCommand())
        command->setClip(this);
    history_.addLast(entry);
}

bool PAudioClip::removeEditEntry(PAudioCommand* command)
{
    for (PAudioEditData* entry : entriesOf(history_))
        if (command && entry->isEqual(command))
            return history_.remove(entry);
    return false;
}

void PAudioClip::adoptReadHistory(int16_t storedMode)
{
    // An owning or sharing list counts the references the archive handed over; a list
    // that owned nothing left them lent to the archive, which lets go when it ends.
    std::vector<CmObject*> read;
    CmLinkedListIterator it(history_);
    while (!it.isDone())
        read.push_back(it.next());
    history_.setOwnershipMode(CmContainer::kModeNone);
    history_.removeAll();
    history_.setOwnershipMode(CmContainer::kModeOwned);
    for (CmObject* object : read) {
        // Only entries belong in the history; anything else the file put there goes. What a
        // list that owned nothing read is the archive's to let go (an object without a count
        // would be deleted under it).
        if (!object->isA("PAudioEditData")) {
            if (storedMode != CmContainer::kModeNone)
                object->release();
            continue;
        }
        if (storedMode == CmContainer::kModeNone)
            object->retain();
        addEditEntry(static_cast<PAudioEditData*>(object));
    }
    // A last command that could not be read leaves a history that cannot be trusted.
    if (auto* last = static_cast<PAudioEditData*>(history_.at(history_.getCount() - 1)); last && !last->getCommand())
        history_.removeAll();
    updateEditPositions();
}

void PAudioClip::updateEditPositions()
{
    const std::vector<PAudioEditData*> entries = entriesOf(history_);
    for (PAudioEditData* entry : entries)
        if (PAudioCommand* command = entry->getCommand())
            entry->setPosition(int64_t(command->getStart()));
    for (size_t a = 0; a < entries.size(); ++a) {
        PAudioCommand* command = entries[a]->getCommand();
        if (!changesLength(command))
            continue;
        const int64_t change = command->getPositionChange();
        const int64_t at = entries[a]->getPosition();
        for (size_t b = 0; b < a; ++b)
            if (entries[b]->getCommand() && entries[b]->getPosition() > at)
                entries[b]->setPosition(entries[b]->getPosition() + change);
    }
}

int64_t PAudioClip::getLastEditLengthChange() const
{
    auto* last = static_cast<PAudioEditData*>(history_.at(history_.getCount() - 1));
    return last && last->getCommand() ? int64_t(last->getCommand()->getPositionChange()) : 0;
}

bool PAudioClip::canRemoveEdit(const PAudioEditData* entry) const
{
    PAudioCommand* command = entry ? entry->getCommand() : nullptr;
    if (!command || !command->isA("PAudioProcessCommand"))
        return false;
    return !changesLength(command) || entry == history_.at(history_.getCount() - 1);
}

bool PAudioClip::canModifyEdit(const PAudioEditData* entry) const
{
    PAudioCommand* command = entry ? entry->getCommand() : nullptr;
    if (!command)
        return false;
    return !changesLength(command) || entry == history_.at(history_.getCount() - 1);
}

bool PAudioClip::changeEdit(int32_t, int32_t, const char*, const char*) { return false; }

void PAudioClip::clearEditHistory()
{
    if (history_.isEmpty())
        return;
    GActionProcessorBase* processor = nullptr;
    if (MRoot* root = getRoot())
        processor = root->getActionProcessor();
    if (!processor)
        processor = GApplicationHooks::get().getGlobalActionProcessor();
    if (processor) {
        processor->setEnabled(false, true);
        for (PAudioEditData* entry : entriesOf(history_)) {
            PAudioCommand* command = entry->getCommand();
            if (!command)
                continue;
            PCommandActionFilter filter(command);
            if (GAction* action = processor->findAction(filter); action && !filter.keepAction())
                processor->removeAction(action);
        }
        processor->setEnabled(true, true);
    }
    history_.removeAll();
    setChangeFlags(kClearedHistory);
}

bool PAudioClip::canReconstruct()
{
    if (getFileStatus() == kStatusPresent)
        return false;
    AudioFile* first = audio_ ? audio_->getSingleAudioFile() : nullptr;
    auto* path = first ? dynamic_cast<FNPath*>(first->getPath()) : nullptr;
    if (!path || !FNFileSystem::getNativeFileSystem().exists(path) || !first->isValid() || history_.isEmpty())
        return false;
    for (PAudioEditData* entry : entriesOf(history_))
        if (!entry->getCommand() || !entry->getCommand()->canExecute())
            return false;
    return true;
}

bool PAudioClip::reconstruct()
{
    if (!canReconstruct())
        return false;
    dropImage();
    auto* fresh = new AudioCluster(static_cast<AudioStream*>(audio_->getSingleAudioFile()));
    audio_->release();
    audio_ = fresh;
    // The commands replay in history order; each puts its own entry back as it runs.
    CmLinkedList replayed;
    replayed.setOwnershipMode(CmContainer::kModeOwned);
    for (PAudioEditData* entry : entriesOf(history_)) {
        entry->getCommand()->dropUndoData();
        entry->retain();
        replayed.addLast(entry);
    }
    history_.removeAll();
    for (PAudioEditData* entry : entriesOf(replayed))
        entry->getCommand()->executeNow();
    replayed.removeAll();
    holdImage(new PAudioImage(audio_, nullptr, PAudioImage::kMemoryOnly));
    if (image_->getData())
        image_->getData()->build(0, 0, true);
    if (PPool* pool = getOwner())
        pool->setModified();
    checkFiles();
    return true;
}

} // namespace lumetra
