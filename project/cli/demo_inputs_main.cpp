// lumetra-demo-inputs DIR: writes the demo job's inputs, DIR/sine.wav and DIR/bar.mid.

#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"
#include "project/cli/DemoInputs.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumetra-demo-inputs DIR\n");
        return 1;
    }
    lumetra::registerAudio();
    // The audio formats register their file types in start-up hooks.
    lumetra::FInitializer::runAll();
    const std::string folder = argv[1];
    std::string error;
    if (!lumetra::cli::writeDemoWave(folder + "/sine.wav", lumetra::cli::DemoTone{}, error) ||
        !lumetra::cli::writeDemoMidi(folder + "/bar.mid", error)) {
        std::fprintf(stderr, "lumetra-demo-inputs: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s/sine.wav\n%s/bar.mid\n", folder.c_str(), folder.c_str());
    return 0;
}
