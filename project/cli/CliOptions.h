#pragma once
// The command line of lumetra-cli: the subcommand, its operands and options, and the
// global options that may stand before or after it. Parsing checks the form of every
// value (numbers, times, names) so that nothing runs on a malformed line.

#include "project/cli/CliMixer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::cli {

// The program's exit codes.
enum ExitCode : int {
    kExitDone = 0,
    kExitUsage = 1,
    kExitBadInput = 2,
    kExitTooNew = 3,
    kExitRefused = 4,
    kExitExportFailed = 5,
    kExitDeviceFailed = 5, // play, record: the audio device could not be opened
    kExitSaveFailed = 6,
    kExitInterrupted = 130, // SIGINT; SIGTERM gives 143, SIGHUP 129
};

struct CliOptions {
    std::string command; // empty: none given
    std::vector<std::string> operands;

    // Global options.
    std::optional<std::string> configHome;
    std::optional<std::string> dataHome;
    std::string audio = "virtual"; // "virtual", "jack" or "alsa:NAME"
    int32_t answer = 0;            // 0: the safe answer to every alert; past an alert's buttons, its safe answer
    bool json = false;
    bool help = false;
    bool verbose = false; // the plug-in scanner says what it examines, and shows what plug-ins print

    // new
    std::optional<std::string> name;
    int32_t rate = 44100;
    int32_t bits = 16;
    // add-track
    std::optional<std::string> kind;
    // import-audio (--at also import-video)
    std::optional<int32_t> track;
    std::optional<int32_t> arrangement; // import-song: the slot, 1 to 16
    std::optional<double> at;
    // import-audio: every --track and --at in the order given (the last of each is above)
    std::vector<int32_t> trackList;
    std::vector<double> atList;
    // export-mixdown
    std::optional<double> from;
    std::optional<double> to;
    std::optional<std::string> format;
    bool allowMissing = false; // export although media are missing or changed
    bool allowRate = false;    // play or record although the device runs at another rate
    bool floatSamples = false; // export-mixdown writes 32-bit float samples
    // play, record
    bool cycle = false;
    std::optional<std::string> midiOut;
    bool syncJack = false;            // --sync jack: follow JACK's transport
    std::optional<bool> jackTransport; // --jack-transport on|off: drive JACK's transport
    bool timebase = false;            // --timebase: be JACK's timebase master
    std::optional<std::string> sendMtc;   // MIDI timecode out on this port
    std::optional<std::string> sendClock; // MIDI clock out on this port
    std::optional<std::string> mmc;       // MIDI machine control on this port
    // export-midi
    int32_t type = 1;
    // set-effect
    std::optional<int32_t> program;
    std::vector<std::pair<int32_t, double>> parameters;
    // --param NAME=NUMBER: a MIDI effect's value by the name its window shows it under
    std::vector<std::pair<std::string, int32_t>> namedParameters;
    // route-midi: the instrument slot from 1
    std::optional<int32_t> instrument;
    // process: the event on the track, from 1, and the dialog's answers (CONTROL, VALUE)
    std::optional<int32_t> event;
    std::vector<std::pair<std::string, double>> controls;
    // set-mixer: the master instead of a track's strip, and the settings in the order given
    bool master = false;
    std::vector<MixerSetting> mixer;
    // --tag KEY=VALUE of export-mixdown, in order.
    std::vector<std::pair<std::string, std::string>> tags;
    // cleanup: move the unreferenced files to the trash (after the alert)
    bool trash = false;
    // process: the file the process reads (the impulse of "Acoustic Stamp").
    std::optional<std::string> file;
    // drummap: the drum map file to give the track.
    std::optional<std::string> load;
    // grab-cd: the drive's device or the image, and the folder the files go to.
    std::optional<std::string> drive;
    std::optional<std::string> folder;
    // score: the tracks (numbers from 1) and the listing asked for.
    std::vector<int32_t> tracks;
    bool dump = false;
    // Page mode: the stored layout of the tracks, else a new one stored in the project.
    bool page = false;
    // With page mode: auto layout of lines of this many bars (1 to 20); 0 none.
    int32_t autoLayoutBars = 0;
    // The score's pages printed into this PDF file (page mode); empty none.
    std::string pdf;
    // The score's pages as PNG pictures, "NAME-1.png", … for NAME.png (page mode); empty none.
    std::string png;
    // The pages' resolution in dots per inch (72 to 2400) with --pdf or --png; 0 not given.
    int32_t resolution = 0;
    // web-serve: the port (0: the system picks one) and how many requests are served.
    uint16_t port = 0;
    int32_t requests = 1;
    // logical: the part of the track (from 1), the scripts and the function (0-6).
    std::optional<int32_t> part;
    std::optional<std::string> condition;
    std::optional<std::string> action;
    std::optional<int32_t> function;
};

// Fills `options`; false with `error` set on a malformed line (exit 1).
bool parseCommandLine(int argc, const char* const* argv, CliOptions& options, std::string& error);

// The usage text.
const char* usageText();
// The line after a usage error.
inline constexpr const char* kUsageHint = "Try \"lumetra-cli --help\" for the usage.";

// A whole decimal number in the C locale, without sign characters other than a leading
// "-" and without anything after it.
bool parseWholeNumber(const std::string& text, int64_t& value);
// A finite decimal number in the C locale ("1", "1.5", ".5", "1e2"); nan, inf and hex are
// refused.
bool parseDecimal(const std::string& text, double& value);

// The project's file name from --name: refused when it holds "/" or NUL, is "." or "..",
// or begins with "."; otherwise made valid for the file system. False with the reason.
bool checkProjectName(const std::string& name, std::string& valid, std::string& error);

} // namespace lumetra::cli
