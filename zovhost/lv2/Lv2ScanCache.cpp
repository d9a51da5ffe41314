/*
 * Turns a scan's result into sealed text and back, and moves that text to and from disk. scanKey
 * walks the folders and builds the fingerprint that writeScanCache puts ahead of the plug-in and
 * refusal lines. saveScanCache writes that text to a temporary and renames it; loadScanCache reads
 * a bounded amount and hands it to readScanCache, which checks the seal first and then each line.
 * Loading does not compare the stored key with the folders, so the caller has to set it against a
 * fresh scanKey. Writer and reader must change together, field for field.
 */
#include "zovhost/lv2/Lv2ScanCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace lumetra::lv2 {

namespace {

// 2: instruments are classed by their LV2 class; a cache of 1 is scanned again.
constexpr std::string_view kHeader = "LV2 scan 2\n";
// Three texts, the instrument flag and seven counts.
constexpr size_t kPlugInFields = 11;

// 64-bit FNV-1a. The cast keeps bytes above 0x7f from being sign-extended into the hash.
uint64_t checksum(std::string_view bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

int64_t modified(const struct stat& info)
{
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Sorted because readdir promises no order, and the key is compared as text: the same folder must
// give the same lines. A folder that can't be opened gives an empty list.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A field the writer could have written: not empty unless allowed, no tab, no control
// character, bounded.
bool cleanText(std::string_view text, bool mayBeEmpty)
{
    if ((text.empty() && !mayBeEmpty) || text.size() > kMaxCacheText)
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Takes only the form std::to_string gives a non-negative number: "0" passes, "07", "-1" and "" do
// not. Ten digits at most keep the sum far inside int64_t before it is held against `most`.
bool parseCount(std::string_view text, int32_t most, int32_t& out)
{
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > most)
        return false;
    out = int32_t(value);
    return true;
}

// A signed decimal as std::to_string writes it.
bool parseStamp(std::string_view text)
{
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    // The digits are never converted, so only their form and count matter; 19 is the length of the
    // largest int64_t.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string endLine(std::string_view text)
{
    char end[32];
    std::snprintf(end, sizeof end, "end %016llx\n", static_cast<unsigned long long>(checksum(text)));
    return end;
}

// Keeps empty fields, so "a\t\tb" gives three and an empty maker still holds its place. At the
// last field `next` is npos and substr stops at the line's end.
std::vector<std::string_view> split(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    size_t at = 0;
    for (;;) {
        const size_t next = line.find(separator, at);
        fields.push_back(line.substr(at, next - at));
        if (next == std::string_view::npos)
            return fields;
        at = next + 1;
    }
}

// Only the first space after the stamp separates, so a path may hold spaces: "dir -1 /my plugs"
// splits into "-1" and "/my plugs". The path must be absolute.
bool keyLine(std::string_view line)
{
    for (const std::string_view word : {std::string_view("dir "), std::string_view("bundle ")}) {
        if (line.substr(0, word.size()) != word)
            continue;
        const std::string_view rest = line.substr(word.size());
        const size_t space = rest.find(' ');
        return space != std::string_view::npos && parseStamp(rest.substr(0, space)) &&
               rest.size() > space + 1 && rest[space + 1] == '/' && cleanText(rest.substr(space + 1), false);
    }
    return false;
}

} // namespace

std::string scanKey(const std::vector<std::string>& folders)
{
    std::string key;
    for (const std::string& folder : folders) {
        struct stat info {};
        const bool present = ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        // A missing folder still gets its line, so the key changes once the folder appears.
        key += "dir " + std::to_string(present ? modified(info) : -1) + " " + folder + "\n";
        if (!present)
            continue;
        for (const std::string& name : entries(folder)) {
            const std::string bundle = folder + "/" + name;
            if (::stat(bundle.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            // A file edited in place changes its own time, not the folder's.
            int64_t stamp = modified(info);
            // Only direct entries are looked at; a change deeper down shows only if it also alters
            // the time of one of these.
            for (const std::string& file : entries(bundle))
                if (::stat((bundle + "/" + file).c_str(), &info) == 0)
                    stamp = std::max(stamp, modified(info));
            key += "bundle " + std::to_string(stamp) + " " + bundle + "\n";
        }
    }
    return key;
}

std::string writeScanCache(const ScanResult& result)
{
    std::string text(kHeader);
    text += result.key;
    for (const PlugInInfo& p : result.plugIns) {
        // Appended piece by piece: GCC 12 misreads a temporary "\t" + std::to_string(n) as an
        // overlapping copy (-Wrestrict, GCC bug 105329).
        for (const std::string* field : {&p.uri, &p.name, &p.maker}) {
            // The tab goes before each later field, not after it, so the line has no trailing
            // empty field for the reader to count.
            text += field == &p.uri ? "plugin\t" : "\t";
            text += *field;
        }
        text += p.instrument ? "\t1" : "\t0";
        for (const int32_t n : {p.audioInputs, p.audioOutputs, p.controlInputs, p.controlOutputs, p.parameters,
                                p.minorVersion, p.microVersion}) {
            text += '\t';
            text += std::to_string(n);
        }
        text += '\n';
    }
    for (const std::string& refusal : result.refusals) {
        text += "refused\t";
        text += refusal;
        text += '\n';
    }
    return sealScanCache(std::move(text));
}

std::string sealScanCache(std::string text)
{
    return text + endLine(text);
}

bool readScanCache(const uint8_t* data, size_t size, ScanResult& out)
{
    // Emptied first, but a refusal further down leaves the lines accepted so far in it: use `out`
    // only when the result is true.
    out = ScanResult();
    if (!data || size > kMaxCacheBytes)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // "end " + 16 hex digits + '\n' closes the file; the checksum covers everything before it.
    constexpr size_t kEnd = 21;
    // The size test has to come first, since the later subtractions would wrap on a short file.
    // The smallest valid file is 11 + 21 = 32 bytes, where the newline looked for is the header's
    // own.
    if (size < kHeader.size() + kEnd || text.substr(0, kHeader.size()) != kHeader || text[size - kEnd - 1] != '\n')
        return false;
    if (text.substr(size - kEnd) != endLine(text.substr(0, size - kEnd)))
        return false;
    // The part only moves forward: a key line after a plug-in, or a plug-in after a refusal, fails
    // the whole file.
    enum { keys, plugIns, refusals } part = keys;
    size_t at = kHeader.size();
    while (at < size - kEnd) {
        // Always found: the byte before the end line was checked to be a newline, so the loop
        // stops exactly there.
        const size_t next = text.find('\n', at);
        const std::string_view line = text.substr(at, next - at);
        at = next + 1;
        if (line.substr(0, 7) == "plugin\t" && part != refusals) {
            part = plugIns;
            const std::vector<std::string_view> f = split(line.substr(7), '\t');
            // The field count is tested before any f[n] is read.
            if (f.size() != kPlugInFields || out.plugIns.size() >= kMaxCachedPlugIns || !cleanText(f[0], false) ||
                !cleanText(f[1], false) || f[1].size() > 63 || !cleanText(f[2], true) || (f[3] != "0" && f[3] != "1"))
                return false;
            PlugInInfo p;
            p.uri = f[0];
            p.name = f[1];
            p.maker = f[2];
            p.instrument = f[3] == "1";
            int32_t* counts[] = {&p.audioInputs,    &p.audioOutputs, &p.controlInputs, &p.controlOutputs,
                                 &p.parameters,     &p.minorVersion, &p.microVersion};
            // The first five are port counts with a tight bound; the two version numbers may be
            // any non-negative int32_t.
            for (size_t i = 0; i < 7; ++i)
                if (!parseCount(f[4 + i], i < 5 ? kMaxCachedPorts : INT32_MAX, *counts[i]))
                    return false;
            // Both terms are at most 65536 by now, so the sum can't overflow.
            if (p.parameters > p.controlInputs + p.controlOutputs)
                return false;
            out.plugIns.push_back(std::move(p));
        } else if (line.substr(0, 8) == "refused\t") {
            part = refusals;
            if (!cleanText(line.substr(8), false) || out.refusals.size() >= kMaxCachedPlugIns)
                return false;
            out.refusals.emplace_back(line.substr(8));
        } else if (part == keys && keyLine(line)) {
            out.key.append(line).append("\n");
        } else {
            return false;
        }
    }
    return true;
}

bool saveScanCache(const std::string& path, const ScanResult& result)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    // Makes each parent in turn: for "/a/b/c" first "/a", then "/a/b". Results are ignored because
    // an existing folder also fails; a real failure shows when the file is opened.
    for (size_t at = path.find('/', 1); at != std::string::npos && at <= slash; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0700);
    const std::string text = writeScanCache(result);
    // The process id keeps two processes from writing the same temporary, and being in the same
    // folder keeps the rename within one file system.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may take fewer bytes than asked, so it goes on from where it stopped.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    // Synced before the rename, so the final name is not given to contents still waiting to be
    // written.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool loadScanCache(const std::string& path, ScanResult& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // One exit for three cases: n is 0 at the end of the file, negative on an error and
        // positive when the limit would be passed. Only the first goes on to the parser.
        if (n <= 0 || bytes.size() + size_t(n) > kMaxCacheBytes) {
            ::close(fd);
            if (n != 0)
                return false;
            break;
        }
        bytes.append(buffer, size_t(n));
    }
    return readScanCache(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

} // namespace lumetra::lv2
