#pragma once
// What the old song import's app test and its SDL2 twin share: the song the file dialog
// answers (written by the old-file writer of the import's tests) and the golden's name.
#include "project/oldimport/tests/OldSongWriter.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace lumetra::testing {

inline constexpr const char* kOldSongGolden = "old-song-imported-as-a-new-project";

// The fixture song as "Old Song.all" in the folder; its path.
inline std::string writeOldSong(const std::filesystem::path& folder)
{
    const oldtest::Bytes song = oldtest::fixtureSong();
    const std::filesystem::path path = folder / "Old Song.all";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data.data()), std::streamsize(song.size()));
    return path.string();
}

} // namespace lumetra::testing
