#include "project/pool/PSearchThread.h"

#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FFileWalker.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <cstring>
#include <memory>

namespace lumetra {

PSearchThread::PSearchThread(const char* pattern, const FNPath* root, CmObject* receiver)
    : pattern_(pattern ? pattern : "", false), root_(root ? new FNPath(*root) : nullptr), receiver_(receiver)
{
}

PSearchThread::~PSearchThread()
{
    // Joined before it goes, on the normal end too: its last act is posting the end.
    waitForExit();
    if (root_)
        root_->release();
}

void PSearchThread::makePattern(const char* text, CmStr& pattern)
{
    const char* typed = text ? text : "";
    if (std::strchr(typed, '*')) {
        pattern = typed;
        return;
    }
    pattern = "*";
    pattern += typed;
    pattern += "*";
}

int32_t PSearchThread::run()
{
    if (!receiver_)
        return 0;
    FNPath* root = root_;
    root_ = nullptr;
    {
        // The walker takes the root; without one it starts on the local disks. It answers
        // no links, so a loop of them cannot hold the walk.
        std::unique_ptr<FFileWalker> walker(root ? new FFileWalker(root)
                                                 : new FFileWalker(int32_t(FNFileSystem::kVolumeHarddisk)));
        while (FPath* entry = walker->next()) {
            if (entry->isFile() && pattern_.match(entry->getName()) && AudioFile::isAudioFile(entry)) {
                auto* found = new FMessage(kFileMessage);
                found->setObject(kFileAttribute, entry->clone(), 1);
                FMessenger::getMessenger()->post(receiver_, found);
            }
            if (isStopRequested())
                break;
        }
    }
    FMessenger::getMessenger()->post(receiver_, new FMessage(kEndMessage));
    return 0;
}

} // namespace lumetra
