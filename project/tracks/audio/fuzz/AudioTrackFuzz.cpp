// Untrusted bytes as a stored audio track, the way a project from someone else reaches
// one: the first byte chooses the root class to expect (the track event, which may be a
// legacy folder, or the connection), the rest is an object archive read with the audio
// tracks' classes allowed only. Whatever was read is copied and written again.
#include "model/fuzz/MapFuzzSupport.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerAudioTracks(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const char* const roots[] = {"MTrackEvent", "MTrack"};
    return fuzz::readRoot(data + 1, size - 1, roots[data[0] % 2], MAudioTrackEvent::archiveClasses(),
                          [](CmObject* object) {
                              if (auto* track = dynamic_cast<MAudioTrackEvent*>(object)) {
                                  (void)track->getName();
                                  (void)track->isStereo();
                                  (void)track->getSoloMuteSwitch();
                                  for (int32_t kind : {0, 1, 2})
                                      if (MEvent* copy = track->copy(kind))
                                          copy->release();
                              }
                              if (auto* connection = dynamic_cast<MAudioTrack*>(object)) {
                                  (void)connection->isStereo();
                                  if (auto* clone = static_cast<MAudioTrack*>(connection->clone()))
                                      clone->release();
                              }
                          });
}
