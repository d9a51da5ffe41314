#pragma once
// The surface script both surface tests play: 200 messages of four faders, four mutes, a
// play key and a bank key against the description they assume, each step with what the mixer
// then holds and the bytes the remote sends back.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::test {

using SurfaceBytes = std::vector<uint8_t>;

struct SurfaceStep {
    std::vector<SurfaceBytes> messages; // a press and, for a mute, its release
    std::vector<SurfaceBytes> back;     // what the remote sends the surface after them
    int32_t faders[8] = {};
    int32_t mutes[8] = {};
    int32_t bank = 0;
    int32_t runs = 0;
};

// Four faders (controller 7 on channels 1-4) and four mutes (notes 16-19) that receive and
// transmit, a play key (note 94: "Transport"/"Start") and a bank key (note 46: the next bank);
// "Tracks 1-4" drives the mixer's channels 0-3, "Tracks 5-8" channels 4-7.
std::string surfaceDescription();
// What reading it sends: the state of the first bank.
std::vector<SurfaceBytes> surfaceGreeting();
std::vector<SurfaceStep> surfaceScript();

} // namespace lumetra::test
