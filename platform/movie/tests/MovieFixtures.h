#pragma once
// Test movies made by the ffmpeg program at test time, and what ffprobe and ffmpeg say
// about them, to hold the reader against.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace lumetra::movie::testing {

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The output of a shell command; empty when it failed.
inline std::string capture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, read);
    if (pclose(pipe) != 0)
        out.clear();
    return out;
}

// H.264 as the encoder makes it on any processor: without this, its choices depend on the
// vector code the processor offers, and so do the pictures decoded from the movie.
inline constexpr const char* kProcessorIndependentH264 = "-c:v libx264 -x264-params cpu-independent=1";

// A folder for this process's movies under $LUMETRA_TEST_TMP (else /tmp): test programs
// that run at the same time never write one another's files.
inline std::filesystem::path movieFolder(const char* name)
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::filesystem::path folder = std::filesystem::path(base && *base ? base : "/tmp") /
                                   (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs ffmpeg with `arguments` (inputs and codec options) writing `file` in `folder`;
// the file's path, empty when ffmpeg failed.
inline std::string makeMovie(const std::filesystem::path& folder, const std::string& file,
                             const std::string& arguments)
{
    const std::string path = (folder / file).string();
    const std::string command = "ffmpeg -v error -y -nostdin " + arguments + " " + quoted(path) + " 2>&1";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// The lines of ffprobe's csv answer for the first video stream's frames: "key,pts".
inline std::vector<std::string> probeFrames(const std::string& path)
{
    const std::string text = capture("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame,pts "
                                     "-of csv=p=0 " + quoted(path));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Frame `n` as ffmpeg decodes it, converted to RGBA at the movie's own size, with the exact
// decoding and scaling the reader asks for.
inline std::vector<uint8_t> referenceFrame(const std::string& path, int64_t n)
{
    const std::string text = capture("ffmpeg -v error -nostdin -flags:v bitexact -i " + quoted(path) +
                                     " -sws_flags bilinear+accurate_rnd+bitexact -vf " +
                                     quoted("select=eq(n\\," + std::to_string(n) + ")") +
                                     " -vsync 0 -frames:v 1 -f rawvideo -pix_fmt rgba -");
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Peak signal to noise ratio of two RGBA pictures over their colour channels; 0 when the
// sizes differ, 99 when they are the same.
inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3)
            continue;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++count;
    }
    if (sum == 0.0)
        return 99.0;
    const double mse = sum / double(count);
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace lumetra::movie::testing
