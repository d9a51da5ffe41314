// Untrusted bytes as a stored MIDI track, the way a project from someone else reaches
// one: the first byte chooses the root class to expect (the track event or the track),
// the rest is an object archive read with the project's classes allowed only. Whatever
// was read is copied and written again.
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "model/fuzz/MapFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerMidiTracks(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const char* const roots[] = {"MTrackEvent", "MTrack"};
    return fuzz::readRoot(data + 1, size - 1, roots[data[0] % 2], MMidiTrackEvent::archiveClasses(),
                          [](CmObject* object) {
                              if (auto* event = dynamic_cast<MMidiTrackEvent*>(object)) {
                                  (void)event->getName();
                                  (void)event->getMidiChannel();
                                  (void)event->getSoloMuteSwitch();
                                  for (int32_t kind : {0, 1, 2})
                                      if (MEvent* copy = event->copy(kind))
                                          copy->release();
                              }
                              if (auto* track = dynamic_cast<MMidiTrack*>(object)) {
                                  (void)track->getBank();
                                  (void)track->getDrumMapName();
                                  if (auto* clone = static_cast<MMidiTrack*>(track->clone()))
                                      clone->release();
                              }
                          });
}
