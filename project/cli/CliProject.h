#pragma once
// What the commands of lumetra-cli share: the project open for a command, its open and save,
// and the forms every command prints (text lines, JSON fields, seconds).

#include "project/cli/CliOptions.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {
class CmObject;
class MContext;
class MEvent;
class MRoot;
class MTrackEvent;
class PArrangement;
class PMediaDescriptor;
class Score;
} // namespace lumetra

namespace lumetra::cli {

class CliSession;

// --- Output ------------------------------------------------------------------------------

// Seconds with three decimals.
std::string seconds3(double value);
// The text as a JSON string, quotes included.
std::string jsonString(const std::string& text);
// A line on stdout, unless --json.
void printText(const CliOptions& options, const std::string& line);
// A JSON object on stdout, only with --json.
void printJson(const CliOptions& options, const std::string& object);
// "lumetra-cli: MESSAGE" on stderr; answers the code.
int failWith(int code, const std::string& message);
// The operand as an absolute, normal path in out; kExitUsage, naming the operand, when it
// is empty or cannot be made absolute (the working folder is gone).
int absoluteOperand(const std::string& given, const char* operand, std::string& out);
// kExitRefused, saying so, when the path names a device, a pipe or a socket (reading one
// would block or never end); kExitDone otherwise.
int refuseNonFileInput(const std::string& path);
// Track `number` (from 1) of the project's track list; kExitUsage, saying how many there
// are, when there is none.
int findTrack(MRoot* root, int32_t number, MTrackEvent*& track);

// One reference, given back when the holder goes.
struct ReleaseReference {
    void operator()(CmObject* object) const;
};
template <typename T>
using Held = std::unique_ptr<T, ReleaseReference>;

// --- Projects ----------------------------------------------------------------------------

// The project document open for the command; released at the end.
struct OpenProject {
    PArrangement* document = nullptr;
    std::string file;
    // The pool's media that cannot play as their clips were made, with the line naming each.
    std::vector<std::pair<const PMediaDescriptor*, std::string>> missing;
    bool isMissing(const PMediaDescriptor* media) const
    {
        return std::any_of(missing.begin(), missing.end(), [&](const auto& entry) { return entry.first == media; });
    }
    OpenProject() = default;
    OpenProject(const OpenProject&) = delete;
    OpenProject& operator=(const OpenProject&) = delete;
    ~OpenProject();
    MRoot* root() const;
};

// Opens the project file as the program's play context; the exit code (kExitDone when open).
int openProject(const std::string& given, CliSession& session, OpenProject& project);
// Saves it (atomic); refused after an interrupt. The fade renders under way are finished
// first, so that the project stores the new files; one that fails is only warned of, since
// the fade renders again at the next open.
int saveProject(OpenProject& project);
// Waits (bounded) for the fade and crossfade renders under way (those the open started for
// stored fade files gone, cut or of another length, and those an edit started), completing
// each here; then every fade of an event whose media play must have its rendered file.
// Each one that has not is named on stderr: kExitExportFailed where `required`, else a
// warning and kExitDone. Fades of missing media are not rendered; those media are named
// as missing instead.
int finishFadeRenders(OpenProject& project, bool required);
// The file's name without its extension.
std::string projectName(const std::string& file);

// A track's kind as printed ("Audio", "MIDI", ...), an event's or a track's name, a track's
// text line and its fields of a JSON object.
std::string trackKind(MRoot* root, MTrackEvent* track);
std::string nameOf(const MEvent* event);
std::string trackLine(size_t number, const std::string& kind, const std::string& name);
std::string trackFields(size_t number, const std::string& kind, const std::string& name);
// The end of the last event of any track, in global seconds.
double lastEventEnd(MRoot* root);
// An event of a track (its number from 1, in the track's frame) as `info` prints it: its
// text line and its JSON object.
std::string eventLine(const OpenProject& project, const MContext& frame, int32_t number, MEvent* event);
std::string eventObject(const OpenProject& project, const MContext& frame, int32_t number, MEvent* event);

// --- The real-time jobs ------------------------------------------------------------------

int commandPlay(const CliOptions& options, CliSession& session);
int commandRecord(const CliOptions& options, CliSession& session);

// --- Offline processes -------------------------------------------------------------------

// An "Audio Process" over an audio event's clip range, its dialog answered from --set, as one
// undoable step; then saved.
int commandProcess(const CliOptions& options, CliSession& session);
// One MIDI function over the MIDI parts of --track N (every MIDI track without it), its
// settings from --set KEY=VALUE, as one undoable step; then saved.
int commandMidi(const CliOptions& options, CliSession& session);
// The logical editor's preset from --condition, --action and --function over the MIDI parts
// of one track (one part with --part) as one undoable step; a script that does not read
// changes nothing (exit 1).
int commandLogical(const CliOptions& options, CliSession& session);
// Says the drum map of MIDI track --track; with --load FILE the map of the drum map file
// joins the project's pool and becomes the track's; then saved.
int commandDrumMap(const CliOptions& options, CliSession& session);
// grab-cd: the CD's tracks grabbed into the pool.
int commandGrabCD(const CliOptions& options, CliSession& session);
// Lists the files of the folder's projects that none of them uses; --trash moves them.
int commandCleanup(const CliOptions& options, CliSession& session);
int commandFetch(const CliOptions& options, CliSession& session);
int commandWebServe(const CliOptions& options, CliSession& session);
int commandPeerHello(const CliOptions& options, CliSession& session);

// --- The score ---------------------------------------------------------------------------

// Opens a score on the MIDI parts of the tracks (--tracks) and lists its context, staves and
// bars (--dump); changes nothing.
int commandScore(const CliOptions& options, CliSession& session);

// The score's printing, which this library cannot do: it links no drawing layer. A program
// that does installs it for --pdf (none: --pdf is refused). With it a page-mode score is
// laid out on the printer's page (its paper, printable area and margins) and its pages are
// exported: into a PDF file, or one PNG picture per page ("NAME-1.png", … for NAME.png), at
// the resolution in dots per inch (0: the printer's best for PDF, 72 for pictures; a PDF
// never below 300). The pages written, or -1 with the reason.
struct ScorePrinting {
    void (*pageGeometry)(Score& score);
    int32_t (*exportPages)(Score& score, const std::string& path, bool pictures, int32_t resolution,
                           std::string& error);
};
void setScorePrinting(const ScorePrinting* printing);

} // namespace lumetra::cli
