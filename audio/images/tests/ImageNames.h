#pragma once
// Image file names as the path rule gives them, for the tests of the images and the clips.

#include "audio/images/AudioImage.h"

#include <filesystem>
#include <string>

namespace lumetra::test {

// The image file name of audio stored apart from its images: the base name, the digits of
// the full path's hash, ".peak".
inline std::string imageNameApart(const std::string& audioPath)
{
    return std::filesystem::path(audioPath).stem().string() +
           AudioImage::imageNameSuffix(AudioImage::pathHash(audioPath.c_str())) + ".peak";
}

} // namespace lumetra::test
