/*
 * Turns the words of the command line into a filled CliOptions, or into one sentence saying why
 * they were refused. parseCommandLine walks the words once: global options take effect at once
 * through setValue, while a subcommand's options wait in a list until the whole line is read, so
 * they may stand before the command's name. They are then checked against takesOption, stored by
 * setValue in the order given, and followed by the checks on operand counts and on options that
 * need one another. The command table, takesOption, the lists of options with and without values,
 * setValue and the usage text are separate, so a new option or command must be entered in each one
 * that concerns it.
 */
#include "project/cli/CliOptions.h"

#include "foundation/text/CmStr.h"
#include "persistence/files/FNFileSystem.h"

#include <algorithm>
#include <filesystem>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lumetra::cli {

namespace {

// One positional argument of a command, as the table below describes it.
struct Operand {
    const char* name; // as the usage names it
    // Makes parseCommandLine refuse an empty word here. Names, slots, URLs and HOST:PORT are
    // marked false, so an empty one passes the parser and is left to the command.
    bool isPath;
};

// The shape of a command: its name and its operands in order. The operand list fixes how many
// words the parser accepts after the name.
struct CommandForm {
    const char* name;
    std::vector<Operand> operands;
    // When set, the listed count becomes a minimum and words past it are treated like the last
    // operand. A form that sets this needs at least one operand, since the parser indexes the last
    // one.
    bool lastRepeats = false; // the last operand may be given several times
};

// The project path that opens most of the commands' operand lists; being a path, it may not be
// empty.
constexpr Operand kProject{"P", true};

// The commands the parser knows; a word missing here is refused as unknown. Names are compared
// exactly, so case matters. The vectors inside are built during static initialization, so no other
// static initializer may parse a command line.
const CommandForm kCommands[] = {
    {"new", {{"DIR", true}}},
    {"info", {kProject}},
    {"add-track", {kProject}},
    {"import-audio", {kProject, {"FILE", true}}, true},
    {"import-video", {kProject, {"FILE", true}}},
    {"import-midi", {kProject, {"FILE", true}}, true},
    {"import-song", {{"FILE", true}, {"DIR", true}}},
    {"import-filter", {{"NAME", false}, {"FILE", true}, {"DIR", true}}},
    {"export-filter", {kProject, {"NAME", false}, {"OUT", true}}},
    {"export-mixdown", {kProject, {"OUT", true}}},
    {"export-midi", {kProject, {"OUT", true}}},
    {"set-effect", {kProject, {"SLOT", false}, {"PLUGIN", false}}},
    {"route-midi", {kProject}},
    {"play", {kProject}},
    {"record", {kProject}},
    {"process", {kProject, {"NAME", false}}},
    {"midi", {kProject, {"NAME", false}}},
    {"logical", {kProject}},
    {"drummap", {kProject}},
    {"grab-cd", {kProject}},
    {"cleanup", {{"FOLDER", true}}},
    {"set-mixer", {kProject}},
    {"score", {kProject}},
    {"fetch", {{"URL", false}, {"OUT", true}}},
    {"web-serve", {{"ROOT", true}}},
    {"peer-hello", {{"HOST:PORT", false}}},
};

// Searches the table from the top; the result points into it, stays valid while the program runs
// and must not be freed. Null means an unknown command.
const CommandForm* findCommand(const std::string& name)
{
    for (const CommandForm& form : kCommands)
        if (name == form.name)
            return &form;
    return nullptr;
}

// The options whose values parseMixerSetting reads. takesOption, isValueOption and setValue all
// ask here, so an option added to this list is at once accepted by set-mixer, given a value and
// passed to that parser. "--master" stays out because it takes no value.
bool isMixerOption(const std::string& option)
{
    return option == "--volume" || option == "--pan" || option == "--mute" || option == "--solo" || option == "--send" ||
           option == "--send-on";
}

// The options each subcommand takes (the global ones are taken by all).
bool takesOption(const std::string& command, const std::string& option)
{
    // Each command answers with its own list, so an option that is valid elsewhere is still
    // refused here: "--bits" passes for new but not for info. An option that passes is only
    // permitted; whether it is required is checked at the end of parseCommandLine.
    if (command == "new")
        return option == "--name" || option == "--rate" || option == "--bits";
    if (command == "add-track")
        return option == "--kind";
    if (command == "import-audio")
        return option == "--track" || option == "--at";
    if (command == "import-video")
        return option == "--at";
    if (command == "import-song")
        return option == "--arrangement";
    if (command == "export-mixdown")
        return option == "--from" || option == "--to" || option == "--format" || option == "--allow-missing" ||
               option == "--float" || option == "--set" || option == "--tag";
    if (command == "export-midi")
        return option == "--type";
    if (command == "set-effect")
        return option == "--program" || option == "--param";
    if (command == "route-midi")
        return option == "--track" || option == "--instrument";
    // The synchronisation options shared by play and record, worked out once so that both accept
    // the same set.
    const bool sync = option == "--sync" || option == "--jack-transport" || option == "--timebase" ||
                      option == "--send-mtc" || option == "--send-clock" || option == "--mmc";
    if (command == "play")
        return option == "--from" || option == "--to" || option == "--cycle" || option == "--midi-out" ||
               option == "--allow-rate" || sync;
    if (command == "record")
        return option == "--track" || option == "--from" || option == "--to" || option == "--cycle" ||
               option == "--allow-rate" || sync;
    if (command == "cleanup")
        return option == "--trash";
    if (command == "set-mixer")
        return option == "--track" || option == "--master" || isMixerOption(option);
    if (command == "score")
        return option == "--tracks" || option == "--dump" || option == "--page" || option == "--auto-layout" ||
               option == "--pdf" || option == "--png" || option == "--resolution";
    if (command == "process")
        return option == "--track" || option == "--event" || option == "--from" || option == "--to" ||
               option == "--set" || option == "--file";
    if (command == "midi")
        return option == "--track" || option == "--set" || option == "--from" || option == "--to";
    if (command == "logical")
        return option == "--track" || option == "--part" || option == "--condition" || option == "--action" ||
               option == "--function";
    if (command == "drummap")
        return option == "--track" || option == "--load";
    if (command == "web-serve")
        return option == "--port" || option == "--requests";
    if (command == "grab-cd")
        return option == "--drive" || option == "--tracks" || option == "--folder";
    // Commands without a list above, such as info or fetch, end here: they take the global options
    // and nothing else.
    return false;
}

// Tells the parser whether to take a value for this option. One missing both here and from the
// parser's lists of switches is reported as unknown, even if takesOption and setValue handle it.
bool isValueOption(const std::string& option)
{
    if (isMixerOption(option))
        return true;
    static const char* const names[] = {"--config-home", "--data-home", "--audio", "--answer", "--name",
                                        "--rate",        "--bits",      "--kind",  "--track",  "--at",
                                        "--from",        "--to",        "--format", "--type",
                                        "--program",     "--param",     "--instrument", "--midi-out",
                                        "--event",       "--set",       "--file",     "--tag",
                                        "--sync",        "--jack-transport", "--send-mtc", "--send-clock",
                                        "--mmc",         "--tracks",        "--auto-layout",        "--load",       "--drive",
                                        "--folder",      "--port",          "--requests",
                                        "--arrangement", "--part",     "--condition",  "--action",
                                        "--function",    "--pdf",      "--png",        "--resolution"};
    for (const char* name : names)
        if (option == name)
            return true;
    return false;
}

// Decides whether an option is stored during the walk or held back until the command is known. The
// switches among them are dealt with before the parser asks, so in practice this sorts the options
// with values.
bool isGlobalOption(const std::string& option)
{
    return option == "--config-home" || option == "--data-home" || option == "--audio" || option == "--answer" ||
           option == "--json" || option == "--help";
}

// Stores the reason and returns false, so a refusal can be written as a single return statement.
bool fail(std::string& error, std::string text)
{
    error = std::move(text);
    return false;
}

// Checks one value and stores it. The caller must already have established that the option exists:
// a name that matches no branch changes nothing and still returns true. Single-valued options
// overwrite, so the last one given counts, while lists such as controls, tags and mixer grow in
// the order given. After a refusal, what earlier options stored remains in place, so the options
// are not to be used.
bool setValue(CliOptions& options, const std::string& option, const std::string& value, std::string& error)
{
    // Scratch for the number parsers. They can write here even when they refuse a text, so a
    // branch may use the number only after its parser returned true.
    int64_t whole = 0;
    double decimal = 0.0;
    // An empty value gets this far as "--config-home=" or as an empty argument, so it is caught
    // before it can be stored as a folder.
    if ((option == "--config-home" || option == "--data-home") && value.empty())
        return fail(error, option + " takes the path of a folder, not an empty one");
    if (option == "--config-home") {
        options.configHome = value;
    } else if (option == "--data-home") {
        options.dataHome = value;
    } else if (option == "--audio") {
        // The prefix "alsa:" is five characters long, so a size of 5 means that no device name
        // follows. "alsa:hw:0" passes and "alsa:" is refused.
        if (value != "virtual" && value != "jack" && (value.rfind("alsa:", 0) != 0 || value.size() == 5))
            return fail(error, "--audio takes \"virtual\", \"jack\" or \"alsa:NAME\", not \"" + value + "\"");
        options.audio = value;
    } else if (option == "--answer") {
        // A number past an alert's buttons gives that alert its safe answer.
        if (!parseWholeNumber(value, whole) || whole < 1 || whole > INT32_MAX)
            return fail(error, "--answer takes a button number counted from 1, not \"" + value + "\"");
        options.answer = int32_t(whole);
    } else if (option == "--name") {
        options.name = value;
    } else if (option == "--rate") {
        // The range is tested on the 64-bit number before it is narrowed, here and in the branches
        // below; a huge input is therefore refused and cannot wrap into the allowed range.
        if (!parseWholeNumber(value, whole) || whole < 10000 || whole > 1024000)
            return fail(error, "--rate takes a whole number of Hz from 10000 to 1024000, not \"" + value + "\"");
        options.rate = int32_t(whole);
    } else if (option == "--bits") {
        // 32 is refused: the stored forms keep 16 or 24 bits.
        if (!parseWholeNumber(value, whole) || (whole != 16 && whole != 24))
            return fail(error, "--bits takes 16 or 24, not \"" + value + "\"");
        options.bits = int32_t(whole);
    } else if (option == "--kind") {
        options.kind = value;
    } else if (option == "--track") {
        // Only the 32-bit range is checked, so zero and negative numbers pass this point; whether
        // the track exists is for the command to find out.
        if (!parseWholeNumber(value, whole) || whole < INT32_MIN || whole > INT32_MAX)
            return fail(error, "--track takes a track number, not \"" + value + "\"");
        options.track = int32_t(whole);
        // The single field keeps the last number, the list keeps them all. import-audio needs the
        // list to match tracks to files when "--track" is repeated.
        options.trackList.push_back(int32_t(whole));
    } else if (option == "--arrangement") {
        // A song holds sixteen arrangement slots, counted from 1 as the program names them.
        if (!parseWholeNumber(value, whole) || whole < 1 || whole > 16)
            return fail(error, "--arrangement takes a slot number from 1 to 16, not \"" + value + "\"");
        options.arrangement = int32_t(whole);
    } else if (option == "--at" || option == "--from" || option == "--to") {
        // The three times share one check. The order between "--from" and "--to" cannot be tested
        // here, as the other may not have been read yet; parseCommandLine does it at the end.
        if (!parseDecimal(value, decimal) || decimal < 0.0)
            return fail(error, option + " takes a time in seconds (a decimal number of at least 0), not \"" + value +
                                   "\"");
        (option == "--at" ? options.at : option == "--from" ? options.from : options.to) = decimal;
        // Only "--at" is collected as well, because import-audio accepts one time per file; a
        // repeated "--from" or "--to" replaces the earlier one.
        if (option == "--at")
            options.atList.push_back(decimal);
    } else if (option == "--format") {
        options.format = value;
    } else if (option == "--allow-missing") {
        options.allowMissing = true;
    } else if (option == "--float") {
        options.floatSamples = true;
    } else if (option == "--cycle") {
        options.cycle = true;
    } else if (option == "--allow-rate") {
        options.allowRate = true;
    } else if (option == "--trash") {
        options.trash = true;
    } else if (option == "--master") {
        options.master = true;
    } else if (isMixerOption(option)) {
        MixerSetting setting;
        // parseMixerSetting has already put its reason into error, so it is passed on unchanged.
        if (!parseMixerSetting(option, value, setting, error))
            return false;
        // Every setting is appended, so "--send 1:-6 --send 2:-3" keeps both, and the same fader
        // given twice leaves two entries in their order.
        options.mixer.push_back(setting);
    } else if (option == "--sync") {
        if (value != "jack")
            return fail(error, "--sync takes \"jack\", not \"" + value + "\"");
        options.syncJack = true;
    } else if (option == "--jack-transport") {
        if (value != "on" && value != "off")
            return fail(error, "--jack-transport takes \"on\" or \"off\", not \"" + value + "\"");
        options.jackTransport = value == "on";
    } else if (option == "--timebase") {
        options.timebase = true;
    } else if (option == "--send-mtc" || option == "--send-clock" || option == "--mmc") {
        // Only an empty port name is refused here; whether the port exists does not show until it
        // is used.
        if (value.empty())
            return fail(error, option + " takes a MIDI port (\"client:port\" or a JACK MIDI port)");
        (option == "--send-mtc" ? options.sendMtc : option == "--send-clock" ? options.sendClock : options.mmc) = value;
    } else if (option == "--midi-out") {
        if (value.empty())
            return fail(error, "--midi-out takes a MIDI destination (\"client:port\" or a JACK MIDI port)");
        options.midiOut = value;
    } else if (option == "--program") {
        // The limit is that of a 16-bit signed number: 32767 passes and 32768 is refused.
        if (!parseWholeNumber(value, whole) || whole < 0 || whole > INT16_MAX)
            return fail(error, "--program takes a program number from 0, not \"" + value + "\"");
        options.program = int32_t(whole);
    } else if (option == "--param" && value.find('=') != std::string::npos && value.find('=') > 0 &&
               !parseWholeNumber(value.substr(0, value.find('=')), whole)) {
        // Reached when the text before the first "=" is neither empty nor a whole number, so it is
        // a parameter's name. "Velocity=64" is stored as the name "Velocity" with the value 64;
        // "Velocity=0.5" is refused because named values are whole numbers.
        const size_t equals = value.find('=');
        if (!parseWholeNumber(value.substr(equals + 1), whole) || whole < INT32_MIN || whole > INT32_MAX)
            return fail(error, "--param NAME=VALUE takes a whole number as VALUE, not \"" + value + "\"");
        options.namedParameters.emplace_back(value.substr(0, equals), int32_t(whole));
    } else if (option == "--param") {
        // What is left has a number before the "=", or is malformed. The value decides which
        // meaning the number has: from 0 to 1 it is a plug-in parameter's index, and a whole
        // number outside that range makes it a tag.
        const size_t equals = value.find('=');
        int64_t number = 0;
        // "5002=64" is taken here since 64 is whole and above 1. "3=1" is not, because 1 lies
        // within 0 to 1, so it goes on to become index 3 at full value. "3=1.5" fits neither form
        // and is refused below.
        if (equals != std::string::npos && parseWholeNumber(value.substr(0, equals), whole) && whole >= 0 &&
            whole <= INT32_MAX && parseDecimal(value.substr(equals + 1), decimal) && (decimal < 0.0 || decimal > 1.0) &&
            parseWholeNumber(value.substr(equals + 1), number) && number >= INT32_MIN && number <= INT32_MAX) {
            // A MIDI effect's value named by its tag ("5002=64"); a plug-in slot refuses it.
            options.namedParameters.emplace_back(value.substr(0, equals), int32_t(number));
            return true;
        }
        // The test for a missing "=" must come first, as the substr calls after it rely on a real
        // position. "=0.5" fails too, because an empty index is no number.
        if (equals == std::string::npos || !parseWholeNumber(value.substr(0, equals), whole) || whole < 0 ||
            whole > INT32_MAX || !parseDecimal(value.substr(equals + 1), decimal) || decimal < 0.0 || decimal > 1.0)
            return fail(error, "--param takes INDEX=VALUE with VALUE from 0 to 1, not \"" + value + "\"");
        options.parameters.emplace_back(int32_t(whole), decimal);
    } else if (option == "--event") {
        if (!parseWholeNumber(value, whole) || whole < 1 || whole > INT32_MAX)
            return fail(error, "--event takes an event number counted from 1, not \"" + value + "\"");
        options.event = int32_t(whole);
    } else if (option == "--set") {
        // The split is at the first "=", so a control's name cannot contain one: "A=B=1" leaves
        // "B=1" as the value, which is no decimal number.
        const size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0 || !parseDecimal(value.substr(equals + 1), decimal))
            return fail(error, "--set takes CONTROL=VALUE with a decimal VALUE, not \"" + value + "\"");
        options.controls.emplace_back(value.substr(0, equals), decimal);
    } else if (option == "--tag") {
        // Only the key must be present. "comment=a=b" gives the key "comment" and the value "a=b",
        // and "title=" gives an empty title. The key itself is not compared with the names in the
        // message.
        const size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0)
            return fail(error, "--tag takes KEY=VALUE (title, artist, album, year, comment), not \"" + value + "\"");
        options.tags.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (option == "--file") {
        if (value.empty())
            return fail(error, "--file takes the path of a file");
        options.file = value;
    } else if (option == "--drive") {
        if (value.empty())
            return fail(error, "--drive takes a CD drive's device or a .cue image");
        options.drive = value;
    } else if (option == "--folder") {
        if (value.empty())
            return fail(error, "--folder takes the path of a folder");
        options.folder = value;
    } else if (option == "--load") {
        if (value.empty())
            return fail(error, "--load takes the path of a drum map file");
        options.load = value;
    } else if (option == "--type") {
        if (!parseWholeNumber(value, whole) || (whole != 0 && whole != 1))
            return fail(error, "--type takes 0 or 1, not \"" + value + "\"");
        options.type = int32_t(whole);
    } else if (option == "--tracks") {
        // Track numbers as info prints them, separated by commas.
        options.tracks.clear();
        size_t at = 0;
        // Takes one item per round up to the next comma. For "1,3" the first round reads "1" and
        // moves to position 2, the second finds no comma, reads "3" and stops. "1,,3" and "1," are
        // refused because an empty item is no number. Repeated numbers are kept.
        while (true) {
            const size_t comma = value.find(',', at);
            const std::string item = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (!parseWholeNumber(item, whole) || whole < 1 || whole > 100000)
                return fail(error, "--tracks takes track numbers counted from 1, separated by commas, not \"" + value +
                                       "\"");
            options.tracks.push_back(int32_t(whole));
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
    } else if (option == "--dump") {
        options.dump = true;
    } else if (option == "--page") {
        options.page = true;
    } else if (option == "--pdf") {
        if (value.empty())
            return fail(error, "--pdf takes the name of the PDF file to write");
        // Where the program was started, whatever folder the start-up leaves.
        std::error_code failed;
        // absolute uses the current working folder, so this has to run before anything changes it.
        // lexically_normal only tidies the text, turning "/a/b/../c.pdf" into "/a/c.pdf"; the file
        // need not exist.
        const std::filesystem::path absolute = std::filesystem::absolute(value, failed);
        // If the working folder cannot be determined, the name is kept as typed rather than
        // refused.
        options.pdf = failed ? value : absolute.lexically_normal().string();
        // Printing works on laid-out pages, so "--pdf" switches them on by itself. That also
        // satisfies the later rule that "--auto-layout" needs "--page".
        options.page = true;
    } else if (option == "--png") {
        if (value.empty())
            return fail(error, "--png takes the name of the pictures to write (NAME.png gives NAME-1.png, ...)");
        std::error_code failed;
        // Made absolute for the same reason as the PDF's name, and likewise kept as typed if that
        // fails.
        const std::filesystem::path absolute = std::filesystem::absolute(value, failed);
        options.png = failed ? value : absolute.lexically_normal().string();
        options.page = true;
    } else if (option == "--resolution") {
        if (!parseWholeNumber(value, whole) || whole < 72 || whole > 2400)
            return fail(error, "--resolution takes dots per inch, from 72 to 2400, not \"" + value + "\"");
        options.resolution = int32_t(whole);
    } else if (option == "--auto-layout") {
        if (!parseWholeNumber(value, whole) || whole < 1 || whole > 20)
            return fail(error, "--auto-layout takes the bars of a line, from 1 to 20, not \"" + value + "\"");
        options.autoLayoutBars = int32_t(whole);
    } else if (option == "--port") {
        // 0 is allowed and means that the system picks the port; the upper bound keeps the cast to
        // 16 bits exact.
        if (!parseWholeNumber(value, whole) || whole < 0 || whole > 65535)
            return fail(error, "--port takes a port number from 0 to 65535 (0: one the system picks), not \"" + value +
                                   "\"");
        options.port = uint16_t(whole);
    } else if (option == "--requests") {
        if (!parseWholeNumber(value, whole) || whole < 1 || whole > INT32_MAX)
            return fail(error, "--requests takes a number of requests of at least 1, not \"" + value + "\"");
        options.requests = int32_t(whole);
    } else if (option == "--part") {
        if (!parseWholeNumber(value, whole) || whole < 1 || whole > INT32_MAX)
            return fail(error, "--part takes a part number counted from 1, not \"" + value + "\"");
        options.part = int32_t(whole);
    } else if (option == "--condition" || option == "--action") {
        // The scripts are read by the logical editor, which bounds them itself.
        (option == "--condition" ? options.condition : options.action) = value;
    } else if (option == "--function") {
        static const char* const names[] = {"Delete", "Transform", "Insert", "Insert Exclusive", "Copy", "Extract",
                                            "Select"};
        // The last --function counts, as with every option.
        options.function.reset();
        // The position in the list is the function's number, so the order of the names must not
        // change: "Insert Exclusive" gives 3, the same as "--function 3". Names must match
        // exactly, including case.
        for (int32_t i = 0; i < 7; ++i)
            if (value == names[i])
                options.function = i;
        // Still unset means that no name matched, so the text is tried as a number. Without the
        // reset above, a function from an earlier "--function" would hide a wrong value here.
        if (!options.function) {
            if (!parseWholeNumber(value, whole) || whole < 0 || whole > 6)
                return fail(error, "--function takes 0 to 6 or Delete, Transform, Insert, \"Insert Exclusive\", Copy, "
                                   "Extract or Select, not \"" + value + "\"");
            options.function = int32_t(whole);
        }
    } else if (option == "--instrument") {
        if (!parseWholeNumber(value, whole) || whole < 1 || whole > 1000)
            return fail(error, "--instrument takes an instrument slot number, not \"" + value + "\"");
        options.instrument = int32_t(whole);
    }
    // Also reached by the switches, whose value is empty and ignored.
    return true;
}

} // namespace

// Returns a constant text that the caller must not free. Nothing derives it from the command table
// or the option lists, so a change there has to be repeated here by hand.
const char* usageText()
{
    return "usage: lumetra-cli [GLOBAL OPTIONS] COMMAND ARGUMENTS [OPTIONS]\n"
           "commands:\n"
           "  new DIR [--name N] [--rate R] [--bits 16|24]\n"
           "  info P\n"
           "  add-track P --kind Audio|MIDI|\"Group Channel\"|\"Master Automation\"|Marker|Video|Folder\n"
           "  import-audio P FILE... --track N... --at SEC...\n"
           "                               each FILE onto its track at its time: one --track or\n"
           "                               --at for all files, or one per file in their order\n"
           "  import-video P FILE [--at SEC]  onto the video track, made when there is none\n"
           "  import-midi P FILE...\n"
           "  import-song FILE DIR [--arrangement N]\n"
           "                               an older generation's song (.all) or arrangement (.arr)\n"
           "                               as the new project DIR/NAME.lpr, NAME the file's; N the\n"
           "                               song's arrangement slot, 1 to 16\n"
           "  import-filter NAME FILE DIR  FILE read by the project filter NAME of the Components\n"
           "                               folder as the new project DIR/BASE.lpr, BASE the file's\n"
           "  export-filter P NAME OUT     the project written by the project filter NAME\n"
           "  export-mixdown P OUT [--from S --to S] [--format \"Wave File\"] [--allow-missing] [--float]\n"
           "      [--set \"OPTION=VALUE\"]...  the format's options, e.g. \"Bit Rate=192\"\n"
           "      [--tag KEY=VALUE]...  title, artist, album, year, comment; a file gets no other tag\n"
           "  export-midi P OUT [--type 0|1]\n"
           "  set-effect P insert:N:S|send:S|master:S|instrument:S PLUGIN|none [--program K] [--param I=V]...\n"
           "  set-effect P midi-insert:T:S|midi-send:T:S NAME|none [--param NAME=N]...\n"
           "  route-midi P --track N --instrument S\n"
           "  play P [--from S] [--to S] [--cycle] [--midi-out PORT] [--allow-rate] [SYNC]\n"
           "  record P --track N [--from S] [--to S] [--cycle] [--allow-rate] [SYNC]\n"
           "      SYNC: [--sync jack] [--jack-transport on|off] [--timebase] [--send-mtc PORT]\n"
           "            [--send-clock PORT] [--mmc PORT]\n"
           "  process P NAME --track N --event M [--from S] [--to S] [--set \"CONTROL=VALUE\"]... [--file F]\n"
           "  midi P NAME [--track N] [--from S --to S] [--set \"KEY=VALUE\"]...\n"
           "  logical P --track N [--part M] --condition TEXT [--action TEXT] --function F\n"
           "  drummap P --track N [--load FILE]  the track's drum map; FILE gives it one\n"
           "  grab-cd P --drive DEV|IMAGE.cue --tracks N[,N]... [--folder F]\n"
           "                               grabs the CD's tracks as Wave files (in F, else the\n"
           "                               project's audio folder) into the pool\n"
           "  cleanup FOLDER [--trash]\n"
           "  set-mixer P --track N|--master [--volume DB] [--pan -1..1] [--mute on|off] [--solo on|off]\n"
           "      [--send K:DB] [--send-on K on|off]...  DB a number or -inf; the master takes --volume and the sends\n"
           "  score P --tracks N[,N]... --dump [--page [--auto-layout BARS]]  the score of the tracks' MIDI parts:\n"
           "                          context, staves, bars, its lines and pages (--page: laid out on pages, a new\n"
           "                          layout stored; --auto-layout: lines of BARS bars laid out into pages, stored)\n"
           "  score P --tracks N[,N]... --pdf OUT.pdf [--resolution DPI] [--dump] [--auto-layout BARS]\n"
           "                          its pages printed into OUT.pdf (at DPI, 300 at least)\n"
           "  score P --tracks N[,N]... --png OUT.png [--resolution DPI] [--dump] [--auto-layout BARS]\n"
           "                          a picture per page, OUT-1.png, ... at DPI (72 to 2400; 72)\n"
           "                          (both run as `lumetra --cli score ...`: this program draws no score)\n"
           "  fetch URL OUT  the resource of a file, ftp, http or https URL into OUT\n"
           "  web-serve ROOT [--port P] [--requests N]  serves the folder ROOT on 127.0.0.1 for N requests\n"
           "                               (default 1; port 0, the default, lets the system pick one)\n"
           "  peer-hello HOST:PORT  announces the peer there to the messenger, which greets it\n"
           "global options:\n"
           "  --config-home DIR  --data-home DIR  --audio virtual|jack|alsa:NAME  --answer N  --json  --verbose\n"
           "exit codes:\n"
           "  0 done  1 usage  2 input missing or unreadable  3 project of a newer version  4 refused\n"
           "  5 export, device or transfer failed  6 project or take not saved\n"
           "  130 SIGINT  143 SIGTERM  129 SIGHUP\n";
}

// Accepts a whole decimal number that fills the entire text, with an optional minus sign. "-5"
// passes; an empty text, "+5", " 5", "12x" and numbers beyond 64 bits do not.
bool parseWholeNumber(const std::string& text, int64_t& value)
{
    if (text.empty() || text[0] == '+')
        return false;
    const char* end = text.data() + text.size();
    const auto [at, code] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit and still reports success, so
    // "12x" is caught only by comparing the end position. In that case value already holds 12
    // although the result is false.
    return code == std::errc() && at == end;
}

// Like parseWholeNumber, but for a decimal number with a point, whatever the locale; an exponent
// such as "1e3" is allowed.
bool parseDecimal(const std::string& text, double& value)
{
    if (text.empty() || text[0] == '+')
        return false;
    const char* end = text.data() + text.size();
    // from_chars reads the C locale's form whatever the user's locale is.
    const auto [at, code] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars also reads "inf" and "nan" as numbers, which is why the result must be finite.
    // Callers can then compare it with their limits without considering NaN.
    return code == std::errc() && at == end && std::isfinite(value);
}

// Checks the name the user typed, then has the file system turn it into one it accepts. The result
// in valid may differ from name, so callers should go on with valid; it is set only once the
// checks on the typed name have passed.
bool checkProjectName(const std::string& name, std::string& valid, std::string& error)
{
    if (name.empty())
        return fail(error, "the project name is empty");
    // A slash would make the name a path into another folder. A zero character has to be caught
    // before the conversion below, which reads the name as a C string and would cut it off there.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return fail(error, "the project name \"" + name + "\" may not contain \"/\"");
    if (name == "." || name == "..")
        return fail(error, "the project name may not be \"" + name + "\"");
    if (name[0] == '.')
        return fail(error, "the project name \"" + name + "\" may not begin with \".\"");
    CmStr text(name.c_str());
    FNFileSystem::getNativeFileSystem().makeValidName(text);
    // A null text counts as empty, so a name of which nothing remains is refused just like one
    // that was empty from the start.
    valid = text.text() ? text.text() : "";
    if (valid.empty())
        return fail(error, "the project name is empty");
    return true;
}

// Returns false with the reason in error for a refused line. True does not guarantee a command:
// with "--help", or with nothing but global options, options.command may be empty, and the caller
// has to handle that. The options are expected to be fresh, as operands and lists are appended to.
bool parseCommandLine(int argc, const char* const* argv, CliOptions& options, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> pending; // subcommand options, checked once it is known
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Only words longer than "--" that begin with it are options. A lone "--" or a word like
        // "-x" counts as the command or an operand.
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            std::string option = word;
            std::string value;
            bool hasValue = false;
            // Splits at the first "=" only, so the value may hold more of them: "--set=Bit
            // Rate=192" gives the option "--set" and the value "Bit Rate=192".
            if (const size_t equals = word.find('='); equals != std::string::npos) {
                option = word.substr(0, equals);
                value = word.substr(equals + 1);
                hasValue = true;
            }
            // These switches apply to every command and are stored at once. They are handled
            // before the test for values below, so they never swallow the next word.
            if (option == "--json" || option == "--help" || option == "--verbose") {
                if (hasValue)
                    return fail(error, option + " takes no value");
                (option == "--json" ? options.json : option == "--help" ? options.help : options.verbose) = true;
                continue;
            }
            // Switches that belong to certain commands. They wait with the others, since
            // takesOption can only judge them once the command is known.
            if (option == "--allow-missing" || option == "--float" || option == "--cycle" || option == "--trash" ||
                option == "--allow-rate" || option == "--master" || option == "--timebase" || option == "--dump" ||
                option == "--page") {
                if (hasValue)
                    return fail(error, option + " takes no value");
                pending.emplace_back(option, value);
                continue;
            }
            if (!isValueOption(option))
                return fail(error, "unknown option \"" + option + "\"");
            if (!hasValue) {
                if (i + 1 >= argc)
                    return fail(error, option + " needs a value");
                // The next word is taken as it stands, even if it begins with "--". That lets
                // negative numbers such as "--pan -0.5" through, but "--name --json" makes
                // "--json" the name.
                value = argv[++i];
                // "--send-on K on|off": the switch is a second word.
                if (option == "--send-on") {
                    if (i + 1 >= argc)
                        return fail(error, "--send-on takes SEND on|off");
                    // Joins both words into the form parseMixerSetting expects: "--send-on 2 on"
                    // becomes "2 on". Written with "=", the value has to contain both parts
                    // already, as in "--send-on=2 on".
                    value += std::string(" ") + argv[++i];
                }
            }
            if (isGlobalOption(option)) {
                if (!setValue(options, option, value, error))
                    return false;
            } else {
                pending.emplace_back(option, value);
            }
            continue;
        }
        // The first word that is no option names the command and the ones after it are operands,
        // so options may be mixed in anywhere.
        if (options.command.empty()) {
            if (!findCommand(word))
                return fail(error, "unknown command \"" + word + "\"");
            options.command = word;
        } else {
            options.operands.push_back(word);
        }
    }
    // Help wins over a missing command, wrong operands and wrong subcommand options, none of which
    // has been checked yet. An unknown option or a bad global value has already been refused
    // above.
    if (options.help)
        return true;
    // A line with only global options is accepted without a command; one with options that belong
    // to a command is an error. No operands can have been given, since the first would have become
    // the command.
    if (options.command.empty())
        return pending.empty() ? true : fail(error, "no command given");
    // Goes through the options in the order they were typed, which decides which repeated option
    // counts last and how the lists are ordered.
    for (const auto& [option, value] : pending) {
        if (!takesOption(options.command, option))
            return fail(error, options.command + " takes no option \"" + option + "\"");
        if (!setValue(options, option, value, error))
            return false;
    }
    // Cannot be null: the command was stored only after the same search had found it.
    const CommandForm* form = findCommand(options.command);
    const size_t wanted = form->operands.size();
    const size_t given = options.operands.size();
    // import-audio lists two operands and repeats the last, so "P a.wav b.wav" with three is
    // accepted and "P" alone is not. info must have exactly one.
    if (form->lastRepeats ? given < wanted : given != wanted)
        return fail(error, options.command + " takes " + (form->lastRepeats ? "at least " : "") +
                               std::to_string(wanted) + (wanted == 1 ? " operand" : " operands") + ", not " +
                               std::to_string(given));
    // An empty path would name the working folder or nothing at all: never what was meant.
    for (size_t i = 0; i < given; ++i) {
        // Words beyond the listed ones are judged as the last operand: with import-audio, the
        // fourth word has index 3, which is capped to 1, the entry for FILE.
        const Operand& operand = form->operands[std::min(i, wanted - 1)];
        if (operand.isPath && options.operands[i].empty())
            return fail(error, options.command + ": the operand " + operand.name + " is an empty path");
    }
    if (options.command == "add-track" && !options.kind)
        return fail(error, "add-track needs --kind");
    if (options.command == "import-audio" && (!options.track || !options.at))
        return fail(error, "import-audio needs --track and --at");
    if (options.command == "import-audio") {
        // The first operand is the project, the rest are files. With three files, "--track" and
        // "--at" may each be given once or three times, independently of each other; twice is
        // refused because the match would be unclear.
        const size_t files = given - 1;
        for (const auto& [name, count] : {std::pair{"--track", options.trackList.size()},
                                          std::pair{"--at", options.atList.size()}})
            if (count != 1 && count != files)
                return fail(error, "import-audio takes " + std::string(name) + " once for all files or once per file (" +
                                       std::to_string(files) + "), not " + std::to_string(count) + " times");
    }
    if (options.command == "route-midi" && (!options.track || !options.instrument))
        return fail(error, "route-midi needs --track and --instrument");
    if (options.command == "record" && !options.track)
        return fail(error, "record needs --track");
    // score needs tracks to work on and at least one kind of output. "--page" alone does not count
    // as output.
    if (options.command == "score" &&
        (options.tracks.empty() || (!options.dump && options.pdf.empty() && options.png.empty())))
        return fail(error, "score needs --tracks and --dump, --pdf or --png");
    if (options.command == "score" && !options.pdf.empty() && !options.png.empty())
        return fail(error, "score takes --pdf or --png, not both");
    if (options.command == "score" && options.resolution && options.pdf.empty() && options.png.empty())
        return fail(error, "--resolution needs --pdf or --png");
    // "--pdf" and "--png" have already set page by now, so this only refuses "--auto-layout" with
    // a bare "--dump".
    if (options.command == "score" && options.autoLayoutBars && !options.page)
        return fail(error, "--auto-layout needs --page");
    if (options.command == "process" && (!options.track || !options.event))
        return fail(error, "process needs --track and --event");
    // Checked for every command that takes both. Equal times are refused as well, since 5 to 5
    // would be an empty range; with only one of them given there is nothing to compare.
    if (options.from && options.to && !(*options.from < *options.to))
        return fail(error, "--from must be before --to");
    return true;
}

} // namespace lumetra::cli
