/*
 * Ties the lifetimes of two transport clients to the transport's own callbacks, which release them
 * from within. The guard holds its track uncounted, so the link has to be cut by whichever side
 * goes first. The destructors also leave the transport, so dropping the last reference is enough
 * to detach a client.
 */
#include "midi/tracks/MMidiTrackRecording.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/tracks/MMidiTrack.h"
#include "transport/TGTransport.h"

namespace lumetra {

namespace {
// The name of a scratch take and the undo description of a take into an existing part.
UTranslatedString gTemp{"Temp"};
UTranslatedString gRecordInEditor{"Record in Editor"};
} // namespace

const char* recordInEditorText() { return gRecordInEditor.getText(); }
const char* tempText() { return gTemp.getText(); }

// ---- MRecordCleanup

MRecordCleanup::MRecordCleanup() = default;

MRecordCleanup::MRecordCleanup(MMidiTrack* track) : track_(track)
{
    if (track_) {
        // Once replaced, the older guard is unknown to the track, which could no longer clear that
        // guard's pointer; it is cut loose here, before the new one registers.
        if (MRecordCleanup* previous = track_->getRecordCleanup())
            previous->forgetTrack();
        track_->setRecordCleanup(this);
    }
    client_ = gTransport().addClient(this);
}

MRecordCleanup::~MRecordCleanup()
{
    if (track_ && track_->getRecordCleanup() == this)
        track_->setRecordCleanup(nullptr);
    if (client_)
        gTransport().removeClient(this);
}

bool MRecordCleanup::finish()
{
    // This may drop the last reference and destroy the guard, so no member may be touched
    // afterwards.
    release();
    return true;
}

bool MRecordCleanup::start() { return finish(); }
bool MRecordCleanup::stop() { return finish(); }
bool MRecordCleanup::locate(const TTime&) { return finish(); }

// ---- MCycleRecordManager

MCycleRecordManager::MCycleRecordManager(const MCycleRecordManager& other)
    : FShared(other), TTransportClient(), first_(other.first_), second_(other.second_)
{
}

MCycleRecordManager::~MCycleRecordManager() { gTransport().removeClient(this); }

bool MCycleRecordManager::stop()
{
    release();
    return true;
}

bool MCycleRecordManager::cycleWrapped()
{
    // As in stop(), the object may be gone after this; just the constant answer follows.
    release();
    return false;
}

void registerMidiRecordClasses()
{
    registerClass<MRecordCleanup>(FShared::classRecord(), &createDefaultInstance<MRecordCleanup>,
                                  MRecordCleanup::kStoredVersion);
    registerClass<MCycleRecordManager>(FShared::classRecord(), &createDefaultInstance<MCycleRecordManager>,
                                       MCycleRecordManager::kStoredVersion);
}

} // namespace lumetra
