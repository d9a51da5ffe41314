/*
 * Turns a project description into lines of text and back, one record per line under a fixed
 * header. Writing walks the project from its settings through tempos, signatures and media to the
 * tracks with their contents. Reading goes line by line: a cursor splits the line into typed
 * fields, and the record is added to the project built so far. Nesting is not written out, so a
 * part belongs to the last track and an event to the last part or track, which makes the order of
 * lines part of the format. Each field written needs its counterpart in the reader, in the same
 * order and of the same type.
 */
#include "project/projectfilter/component/TextProjectFormat.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace lumetra::textproject {

namespace {

// The reader compares the first line with this text exactly, so changing it makes it refuse every
// description written before.
constexpr const char* kHeader = "lumetra-text-project 1";

// ---- writing

std::string quoted(const std::string& text)
{
    // Escapes quotes, backslashes and line ends. The last matters because the reader splits at
    // line ends before it looks at quotes. A backslash followed by the letter n is written with
    // the backslash doubled, so it is not read back as a line end.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

std::string number(double value)
{
    char buffer[40];
    // Seventeen significant digits are enough to get the same double back on reading: 0.1 is
    // written as 0.10000000000000001. The longest result has 24 characters, well within the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Three fields in the order value, format, rate, as Line::time reads them. Value 0 in format -1 at
// rate 1 becomes "0 -1 1".
std::string time(const Time& t) { return number(t.value) + " " + std::to_string(t.format) + " " + number(t.rate); }

// An absent fade is a lone "-". Otherwise come the length, the kind, the number of points and the
// points as x y pairs, so that the reader knows from the count where the fade ends.
std::string fade(const Fade& f)
{
    if (!f.present)
        return "-";
    std::string out = time(f.length) + " " + std::to_string(f.kind) + " " + std::to_string(f.x.size());
    // The number of x values sets the count. A missing y is written as 0 to keep the pairs
    // complete.
    for (size_t i = 0; i < f.x.size(); ++i)
        out += " " + number(f.x[i]) + " " + number(i < f.y.size() ? f.y[i] : 0.0);
    return out;
}

void writeEvent(std::ostringstream& out, const Event& e)
{
    switch (e.kind) {
    case EventKind::note:
        out << "note " << time(e.start) << ' ' << time(e.length) << ' ' << e.channel << ' ' << e.data1 << ' '
            << e.data2 << ' ' << e.data3 << ' ' << int(e.muted) << '\n';
        break;
    case EventKind::controller:
        out << "controller " << time(e.start) << ' ' << e.channel << ' ' << e.data1 << ' ' << e.data2 << ' '
            << int(e.muted) << '\n';
        break;
    case EventKind::audio:
        out << "event " << quoted(e.name) << ' ' << time(e.start) << ' ' << time(e.length) << ' ' << time(e.offset)
            << ' ' << int(e.muted) << ' ' << number(e.volume) << ' ' << time(e.snap) << ' ' << e.media << ' '
            << fade(e.fadeIn) << ' ' << fade(e.fadeOut) << ' ' << e.crossfade << '\n';
        break;
    case EventKind::marker:
        out << "marker " << time(e.start) << ' ' << time(e.length) << ' ' << quoted(e.name) << '\n';
        break;
    }
}

// ---- reading

class Line {
public:
    // Keeps a reference to the text and no copy, so the string must outlive the Line.
    explicit Line(const std::string& text) : text_(text) {}

    bool atEnd()
    {
        skipSpace();
        return at_ >= text_.size();
    }
    bool word(std::string& out)
    {
        skipSpace();
        // Refuses a token that opens with a quote and leaves it in place, so that a quoted text is
        // never taken for a number or a keyword.
        if (at_ >= text_.size() || text_[at_] == '"')
            return false;
        const size_t from = at_;
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\t')
            ++at_;
        out = text_.substr(from, at_ - from);
        return true;
    }
    // Without an opening quote it returns false having passed only spaces, so a caller may try
    // another field type at the same place; the marker record relies on this. A text whose closing
    // quote is missing also fails.
    bool text(std::string& out)
    {
        skipSpace();
        if (at_ >= text_.size() || text_[at_] != '"')
            return false;
        out.clear();
        for (++at_; at_ < text_.size(); ++at_) {
            char c = text_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\\') {
                if (++at_ >= text_.size())
                    return false;
                // After a backslash, n stands for a line end and any other character for itself,
                // which undoes both kinds of escape that quoted() writes.
                c = text_[at_] == 'n' ? '\n' : text_[at_];
            }
            out += c;
        }
        return false;
    }
    bool real(double& out)
    {
        std::string token;
        if (!word(token))
            return false;
        errno = 0;
        char* end = nullptr;
        out = std::strtod(token.c_str(), &end);
        // The token must be used up entirely, so "1.5x" fails. The finite check turns down "inf"
        // and "nan", which strtod itself accepts.
        return end && *end == 0 && errno != ERANGE && std::isfinite(out);
    }
    bool integer(int32_t& out, int32_t low = INT32_MIN, int32_t high = INT32_MAX)
    {
        std::string token;
        if (!word(token))
            return false;
        errno = 0;
        char* end = nullptr;
        // Parsed in 64 bits and compared with the limits before narrowing, so 4294967296 is
        // refused rather than wrapped to 0. On failure out stays unchanged.
        const long long value = std::strtoll(token.c_str(), &end, 10);
        if (!end || *end != 0 || errno == ERANGE || value < low || value > high)
            return false;
        out = int32_t(value);
        return true;
    }
    bool flag(bool& out)
    {
        int32_t value = 0;
        if (!integer(value, 0, 1))
            return false;
        out = value != 0;
        return true;
    }
    bool time(Time& out) { return real(out.value) && integer(out.format, -1, 4) && real(out.rate); }
    bool fade(Fade& out)
    {
        skipSpace();
        // The dash counts as "no fade" only when it stands alone. In "-1.5 ..." a digit follows,
        // so the text is read as a length that begins with a negative value.
        if (at_ < text_.size() && text_[at_] == '-' && (at_ + 1 == text_.size() || text_[at_ + 1] == ' ')) {
            ++at_;
            out.present = false;
            return true;
        }
        int32_t count = 0;
        // The upper limit keeps a damaged count from causing a huge allocation in the resizes
        // below.
        if (!time(out.length) || !integer(out.kind) || !integer(count, 0, 4096))
            return false;
        out.present = true;
        out.x.resize(size_t(count));
        out.y.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            if (!real(out.x[size_t(i)]) || !real(out.y[size_t(i)]))
                return false;
        return true;
    }

private:
    void skipSpace()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r'))
            ++at_;
    }
    const std::string& text_;
    size_t at_ = 0;
};

// Reads the fields after the keyword and adds the record to the project. False with why left empty
// makes read() report a general message; why is filled where the fields are fine but the record
// does not belong there.
bool readRecord(Line& line, const std::string& keyword, Project& project, std::string& why)
{
    // The last track and its last part are the open containers. They are looked up anew for each
    // record, since adding a track or part may move the elements. A new track has no parts, so the
    // part of the track before it is closed.
    Track* track = project.tracks.empty() ? nullptr : &project.tracks.back();
    Part* part = track && !track->parts.empty() ? &track->parts.back() : nullptr;
    if (keyword == "name")
        return line.text(project.name);
    if (keyword == "settings")
        return line.real(project.sampleRate) && line.integer(project.sampleSize) &&
               line.integer(project.framesPerSecond) && line.flag(project.dropFrame) && line.time(project.start) &&
               line.time(project.length);
    if (keyword == "tempo") {
        Tempo tempo;
        if (!line.real(tempo.position) || !line.real(tempo.bpm))
            return false;
        project.tempos.push_back(tempo);
        return true;
    }
    if (keyword == "signature") {
        Signature signature;
        if (!line.real(signature.position) || !line.integer(signature.numerator, 1, 255) ||
            !line.integer(signature.denominator, 1, 255))
            return false;
        project.signatures.push_back(signature);
        return true;
    }
    if (keyword == "media") {
        Media media;
        std::string source;
        // The literal word "source" has to stand between the path and the channel, as write() puts
        // it.
        if (!line.integer(media.kind, 0, 2) || !line.text(media.path) || !line.word(source) || source != "source" ||
            !line.integer(media.sourceChannel) || !line.text(media.sourceName) || !line.real(media.sourceStart))
            return false;
        media.hasSource = true;
        project.media.push_back(std::move(media));
        return true;
    }
    if (keyword == "nosource") {
        Media media;
        if (!line.integer(media.kind, 0, 2) || !line.text(media.path))
            return false;
        project.media.push_back(std::move(media));
        return true;
    }
    if (keyword == "track") {
        Track made;
        if (!line.integer(made.kind, 0, 4) || !line.text(made.name) || !line.integer(made.channels, 0, 64) ||
            !line.integer(made.format, -1, 4) || !line.real(made.rate))
            return false;
        project.tracks.push_back(std::move(made));
        return true;
    }
    // Checked before the track, so a misspelt keyword is reported as unknown even when no track
    // has been opened yet.
    if (keyword != "part" && keyword != "note" && keyword != "controller" && keyword != "event" &&
        keyword != "marker") {
        why = "an unknown record \"" + keyword + "\"";
        return false;
    }
    if (!track) {
        why = "a " + keyword + " outside a track";
        return false;
    }
    if (keyword == "part") {
        Part made;
        // The range alone would let 2 and 3 through, so the two accepted kinds are tested as well.
        if (!line.integer(made.kind, 1, 4) || (made.kind != 1 && made.kind != 4) || !line.text(made.name) ||
            !line.time(made.start) || !line.time(made.length) || !line.time(made.offset) || !line.flag(made.muted))
            return false;
        track->parts.push_back(std::move(made));
        return true;
    }
    Event event;
    if (keyword == "note") {
        event.kind = EventKind::note;
        if (!line.time(event.start) || !line.time(event.length) || !line.integer(event.channel, 0, 15) ||
            !line.integer(event.data1, 0, 255) || !line.integer(event.data2, 0, 255) ||
            !line.integer(event.data3, 0, 255) || !line.flag(event.muted))
            return false;
    } else if (keyword == "controller") {
        event.kind = EventKind::controller;
        if (!line.time(event.start) || !line.integer(event.channel, 0, 15) || !line.integer(event.data1, 0, 255) ||
            !line.integer(event.data2, 0, 255) || !line.flag(event.muted))
            return false;
    } else if (keyword == "event") {
        event.kind = EventKind::audio;
        if (!line.text(event.name) || !line.time(event.start) || !line.time(event.length) ||
            !line.time(event.offset) || !line.flag(event.muted) || !line.real(event.volume) ||
            !line.time(event.snap) || !line.integer(event.media, -1, INT32_MAX) || !line.fade(event.fadeIn) ||
            !line.fade(event.fadeOut) || !line.integer(event.crossfade, -1, INT32_MAX))
            return false;
        // Media must be listed before the events that use them: with two media, 0 and 1 are valid
        // and 2 is refused. -1, for no medium, passes.
        if (event.media >= int32_t(project.media.size())) {
            why = "an event of a medium not listed before it";
            return false;
        }
    } else if (keyword == "marker") {
        event.kind = EventKind::marker;
        // A range marker's length follows its start; descriptions written before it was kept
        // have the name there (a length of 0, a position marker).
        if (!line.time(event.start) || (!line.text(event.name) && (!line.time(event.length) || !line.text(event.name))))
            return false;
    } else {
        return false;
    }
    // A marker goes to the track even when a part is open, while other events go to the open part.
    const bool inPart = part && event.kind != EventKind::marker;
    // Both sides must agree: a part of kind 4 takes notes and controllers, one of kind 1 takes
    // audio events. A note in a part of kind 1 compares false with true and is refused.
    if (inPart && (part->kind == 4) != (event.kind != EventKind::audio)) {
        why = "an event of the wrong kind for its part";
        return false;
    }
    // Directly on a track only audio events and markers may stand; notes and controllers need a
    // part.
    if (!inPart && event.kind != EventKind::audio && event.kind != EventKind::marker) {
        why = "a MIDI event outside a part";
        return false;
    }
    (inPart ? part->events : track->events).push_back(std::move(event));
    return true;
}

} // namespace

std::string write(const Project& p)
{
    std::ostringstream out;
    out << kHeader << '\n';
    out << "name " << quoted(p.name) << '\n';
    out << "settings " << number(p.sampleRate) << ' ' << p.sampleSize << ' ' << p.framesPerSecond << ' '
        << int(p.dropFrame) << ' ' << time(p.start) << ' ' << time(p.length) << '\n';
    for (const Tempo& t : p.tempos)
        out << "tempo " << number(t.position) << ' ' << number(t.bpm) << '\n';
    for (const Signature& s : p.signatures)
        out << "signature " << number(s.position) << ' ' << s.numerator << ' ' << s.denominator << '\n';
    // The media come before the tracks because the reader checks an event's medium against those
    // listed so far.
    for (const Media& m : p.media) {
        if (m.hasSource)
            out << "media " << m.kind << ' ' << quoted(m.path) << " source " << m.sourceChannel << ' '
                << quoted(m.sourceName) << ' ' << number(m.sourceStart) << '\n';
        else
            out << "nosource " << m.kind << ' ' << quoted(m.path) << '\n';
    }
    for (const Track& t : p.tracks) {
        out << "track " << t.kind << ' ' << quoted(t.name) << ' ' << t.channels << ' ' << t.format << ' '
            << number(t.rate) << '\n';
        // A track's direct events have to be written before its first part. After a part line, the
        // reader would put an audio event into that part.
        for (const Event& e : t.events)
            writeEvent(out, e);
        for (const Part& part : t.parts) {
            out << "part " << part.kind << ' ' << quoted(part.name) << ' ' << time(part.start) << ' '
                << time(part.length) << ' ' << time(part.offset) << ' ' << int(part.muted) << '\n';
            for (const Event& e : part.events)
                writeEvent(out, e);
        }
    }
    return out.str();
}

// Clears the project first and stops at the first bad line. The error then names that line, and
// the project holds what was read up to there, so it is of use only when the result is true.
bool read(const std::string& text, Project& project, std::string& error)
{
    project = Project();
    std::istringstream in(text);
    std::string lineText;
    int32_t number = 0;
    while (std::getline(in, lineText)) {
        // Counts blank lines too, so the number in an error message matches what a text editor
        // shows.
        ++number;
        // Takes off the carriage return of files with Windows line ends, without which the header
        // comparison would fail.
        if (!lineText.empty() && lineText.back() == '\r')
            lineText.pop_back();
        if (number == 1) {
            if (lineText != kHeader) {
                error = "line 1: not a text project description";
                return false;
            }
            continue;
        }
        Line line(lineText);
        if (line.atEnd())
            continue;
        std::string keyword;
        std::string why;
        // The last test refuses fields left over after a complete record, so a line with one value
        // too many is an error and not quietly cut short.
        if (!line.word(keyword) || !readRecord(line, keyword, project, why) || !line.atEnd()) {
            error = "line " + std::to_string(number) + ": " + (why.empty() ? "cannot be read" : why);
            return false;
        }
    }
    // An empty text never enters the loop, so the missing header has to be reported here.
    if (number == 0) {
        error = "line 1: not a text project description";
        return false;
    }
    return true;
}

} // namespace lumetra::textproject
