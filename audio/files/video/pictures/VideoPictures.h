#pragma once
// Frame pictures of video streams as bitmaps: the registration installs the picture maker
// the video layer asks (decoded RGBA rows into a bitmap, a picture scaled into a new one).

#include "foundation/object/Registration.h"
#include "ui/draw/UBitmap.h"

namespace lumetra {

// Registered for the class registry; frame pictures are plain UBitmaps.
class VideoFrame : public UBitmap {
    LUMETRA_DECLARE_CLASS(VideoFrame, UBitmap)
};

RegistrationTable& videoPicturesRegistrationTable();
void registerVideoPictures();

} // namespace lumetra
