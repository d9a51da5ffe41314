#include "model/playback/PlaybackRegistration.h"

#include "transport/TransportRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerPlaybackEventClasses();
void registerParamEventClasses();
void registerRampQueueClasses();
void registerLayeredSegmentClasses();

RegistrationTable& playbackRegistrationTable()
{
    static RegistrationTable table("playback", {&transportRegistrationTable()},
                                   {
                                       &registerPlaybackEventClasses,
                                       &registerParamEventClasses,
                                       &registerRampQueueClasses,
                                       &registerLayeredSegmentClasses,
                                   });
    return table;
}

void registerPlayback() { playbackRegistrationTable().run(); }

} // namespace lumetra
