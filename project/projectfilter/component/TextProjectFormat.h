#pragma once
// The plain text project description of the text project filter: what it carries, its
// writer and its reader. One record per line, a keyword first; texts in double quotes with
// \" and \\ escapes; times as value, format and rate. Records nest by position: a "track"
// holds the "event" and "marker" lines after it up to its first "part", a part the "note",
// "controller" and "event" lines after it, until the next part or track.
//
//   lumetra-text-project 1
//   name "Demo"
//   settings 44100 16 30 0 <start> <length>
//   tempo 0 120                      position (480 per quarter note), beats per minute
//   signature 0 4 4
//   media 1 "/path/sine.wav" source 0 "" 0
//   track 0 "Audio 01" 2 0 1         kind, name, channels, time format and rate
//   part 4 "Part" <start> <length> <offset> 0
//   note <start> <length> <channel> <data1> <data2> <data3> <muted>
//   controller <start> <channel> <data1> <data2> <muted>
//   event "text" <start> <length> <offset> <muted> <volume> <snap> <media> <fade in> <fade out> <crossfade>
//   marker <start> <length> "name"   (the length may be missing: 0, a position marker)
//
// A fade is "-" or "<length> <kind> <count> x y x y ..."; a crossfade and a media index are
// -1 for none. The reader refuses anything else with the line it stopped at.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::textproject {

struct Time {
    double value = 0.0;
    double rate = 1.0;
    int32_t format = 0;
};

struct Fade {
    bool present = false;
    Time length;
    int32_t kind = 0;
    std::vector<double> x;
    std::vector<double> y;
};

enum class EventKind { note, controller, audio, marker };

struct Event {
    EventKind kind = EventKind::note;
    std::string name;
    Time start, length, offset;
    bool muted = false;
    int32_t channel = 0, data1 = 0, data2 = 0, data3 = 0;
    double volume = 1.0;
    Time snap;
    int32_t media = -1;
    Fade fadeIn, fadeOut;
    // The index among the same container's audio events of the crossfade's partner.
    int32_t crossfade = -1;
};

struct Part {
    int32_t kind = 4; // 1 audio part, 4 MIDI part
    std::string name;
    Time start, length, offset;
    bool muted = false;
    std::vector<Event> events;
};

struct Track {
    int32_t kind = 0; // 0 audio, 1 MIDI, 3 video, 4 marker
    std::string name;
    int32_t channels = 0;
    int32_t format = 0;
    double rate = 1.0;
    std::vector<Part> parts;
    std::vector<Event> events; // audio events and markers on the track itself
};

struct Media {
    int32_t kind = 1;
    std::string path;
    bool hasSource = false;
    int32_t sourceChannel = 0;
    std::string sourceName;
    double sourceStart = 0.0;
};

struct Tempo {
    double position = 0.0;
    double bpm = 120.0;
};

struct Signature {
    double position = 0.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
};

struct Project {
    std::string name;
    double sampleRate = 44100.0;
    int32_t sampleSize = 16;
    int32_t framesPerSecond = 30;
    bool dropFrame = false;
    Time start, length;
    std::vector<Tempo> tempos;
    std::vector<Signature> signatures;
    std::vector<Media> media;
    std::vector<Track> tracks;
};

std::string write(const Project& project);
// False with a message naming the line for text that is not a project description.
bool read(const std::string& text, Project& project, std::string& error);

} // namespace lumetra::textproject
