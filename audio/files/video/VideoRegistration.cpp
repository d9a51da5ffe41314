/*
 * Builds the video file layer's registration table once, on first use, with the audio table as its
 * prerequisite, and runs it when the layer is asked to register.
 */
#include "audio/files/video/VideoRegistration.h"

#include "audio/AudioRegistration.h"
#include "audio/files/video/QuickTimeFileHandler.h"
#include "audio/files/video/VideoFile.h"

namespace lumetra {

RegistrationTable& videoFileRegistrationTable()
{
    static RegistrationTable table("audio_video", {&audioRegistrationTable()},
                                   {&registerVideoFileClasses, &registerQuickTimeFileHandlerClasses});
    return table;
}

void registerVideoFiles() { videoFileRegistrationTable().run(); }

} // namespace lumetra
