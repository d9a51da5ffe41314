#include "audio/files/cd/AudioCDDisc.h"
#include "platform/bundle/FLibraryFunctions.h"
#include "platform/fsmeta/FsMeta.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace lumetra {

namespace {

// The CD libraries, opened when a disc or the drive list is first asked for rather than at
// every program's start, which grabs nothing. Every function used is found once and kept
// for the process.
#define LUMETRA_CDIO_FUNCTIONS(X) \
    X(cdio_close_tray) \
    X(cdio_destroy) \
    X(cdio_eject_media) \
    X(cdio_free_device_list) \
    X(cdio_get_arg) \
    X(cdio_get_devices) \
    X(cdio_get_driver_id) \
    X(cdio_get_first_track_num) \
    X(cdio_get_num_tracks) \
    X(cdio_get_track_format) \
    X(cdio_get_track_lsn) \
    X(cdio_log_set_handler) \
    X(cdio_open) \
    X(cdio_read_audio_sectors) \
    X(cdio_set_speed)
#define LUMETRA_CDDA_FUNCTIONS(X) \
    X(cdio_cddap_close_no_free_cdio) \
    X(cdio_cddap_identify_cdio) \
    X(cdio_cddap_open)
#define LUMETRA_PARANOIA_FUNCTIONS(X) \
    X(cdio_paranoia_free) \
    X(cdio_paranoia_init) \
    X(cdio_paranoia_modeset) \
    X(cdio_paranoia_read_limited) \
    X(cdio_paranoia_seek)

// The libraries by the file names of the major versions compiled against.
constexpr const char* kCdioLibrary = "libcdio.so.19";
constexpr const char* kCddaLibrary = "libcdio_cdda.so.2";
constexpr const char* kParanoiaLibrary = "libcdio_paranoia.so.2";

#define LUMETRA_CD_FUNCTIONS(X) LUMETRA_CDIO_FUNCTIONS(X) LUMETRA_CDDA_FUNCTIONS(X) LUMETRA_PARANOIA_FUNCTIONS(X)

struct Cdio {
    LUMETRA_CD_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(LUMETRA_CD_FUNCTIONS)
    bool usable = false;
};

// libcdio writes its warnings (a short pregap in an image, a drive that ignores a speed) to
// the terminal: the grabber answers in its own terms, so only errors pass.
void quietLog(cdio_log_level_t level, const char* message)
{
    if (level >= CDIO_LOG_ERROR && message)
        std::fprintf(stderr, "cd: %s\n", message);
}

// The libraries opened and every function found, the log handler installed; none usable
// (and it is said once) when one of them is missing.
const Cdio& cd()
{
    static Cdio result;
    static std::once_flag once;
    std::call_once(once, [] {
        const bool all = FLibraryFunctions({kCdioLibrary, kCddaLibrary, kParanoiaLibrary}).fill(result);
        result.usable = all;
        if (!all) {
            std::fprintf(stderr, "cd: the CD libraries (%s, %s, %s) are not installed whole\n", kCdioLibrary,
                         kCddaLibrary, kParanoiaLibrary);
            return;
        }
        result.cdio_log_set_handler(&quietLog);
    });
    return result;
}

bool isImage(CdIo_t* cdio)
{
    const driver_id_t driver = cd().cdio_get_driver_id(cdio);
    return driver == DRIVER_BINCUE || driver == DRIVER_NRG || driver == DRIVER_CDRDAO;
}

// The image a cue sheet's first FILE line names, as a path beside the sheet; empty when the
// sheet names none. The sheet comes from whoever made the image: it is read within a bound.
std::string cueImage(const std::string& sheet)
{
    constexpr size_t kMaxSheet = 64 * 1024;
    std::ifstream in(sheet, std::ios::binary);
    std::string text(kMaxSheet, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.size() < 5 || strncasecmp(line.data(), "FILE", 4) != 0 || (line[4] != ' ' && line[4] != '\t'))
            continue;
        line.remove_prefix(5);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        std::string name;
        if (!line.empty() && line.front() == '"') {
            const size_t close = line.find('"', 1);
            if (close == std::string_view::npos)
                return {};
            name = std::string(line.substr(1, close - 1));
        } else {
            name = std::string(line.substr(0, line.find_first_of(" \t")));
        }
        if (name.empty() || name.find('\0') != std::string::npos)
            return {};
        const std::filesystem::path named(name);
        return (named.is_absolute() ? named : std::filesystem::path(sheet).parent_path() / named).string();
    }
    return {};
}

// The library reads a sheet's image under the sheet's own name with ".bin": a sheet that
// names another image is given to it as a copy beside a link of that name to the image, in
// a private folder of the disc's own. The folder's path, empty when none was needed.
std::string stageCueSheet(const std::string& sheet, std::string& opened)
{
    opened = sheet;
    const std::filesystem::path path(sheet);
    if (strcasecmp(path.extension().string().c_str(), ".cue") != 0)
        return {};
    const std::string named = cueImage(sheet);
    if (named.empty())
        return {};
    std::filesystem::path derived = path;
    derived.replace_extension(".bin");
    std::error_code error;
    if (std::filesystem::equivalent(derived, named, error))
        return {};
    // The image must be a file: a pipe or device named there would hang the read.
    if (!std::filesystem::is_regular_file(named, error))
        return {};
    const std::string base = fsmeta::privateTempFolder();
    if (base.empty())
        return {};
    std::string folder = base + "/cue-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return {};
    const std::filesystem::path copy = std::filesystem::path(folder) / "disc.cue";
    std::filesystem::copy_file(sheet, copy, error);
    if (!error)
        std::filesystem::create_symlink(std::filesystem::absolute(named, error),
                                        std::filesystem::path(folder) / "disc.bin", error);
    if (error) {
        std::filesystem::remove_all(folder, error);
        return {};
    }
    opened = copy.string();
    return folder;
}

class CdioDisc final : public AudioCDDisc {
public:
    CdioDisc(CdIo_t* cdio, std::string staged) : cdio_(cdio), image_(isImage(cdio)), staged_(std::move(staged)) {}
    ~CdioDisc() override
    {
        closeParanoia();
        if (cdio_)
            cd().cdio_destroy(cdio_);
        if (!staged_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(staged_, ignored);
        }
    }

    bool readToc(std::vector<AudioCDTocEntry>& entries) override
    {
        entries.clear();
        if (!cdio_)
            return false;
        const track_t first = cd().cdio_get_first_track_num(cdio_);
        const track_t count = cd().cdio_get_num_tracks(cdio_);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
            return false;
        const lsn_t leadOut = cd().cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
        for (track_t t = first; t < first + count; ++t) {
            AudioCDTocEntry entry;
            entry.point = t;
            entry.audio = cd().cdio_get_track_format(cdio_, t) == TRACK_FORMAT_AUDIO;
            entry.startBlock = cd().cdio_get_track_lsn(cdio_, t);
            entry.leadOutBlock = leadOut;
            entries.push_back(entry);
        }
        return true;
    }

    int32_t readSectors(int32_t sector, int32_t count, uint8_t* buffer) override
    {
        if (count <= 0)
            return 0;
        if (!cdio_)
            return -1;
        // An image holds exact bytes; a drive's reads go through the error correction.
        if (image_)
            return cd().cdio_read_audio_sectors(cdio_, buffer, sector, uint32_t(count)) == DRIVER_OP_SUCCESS ? count : -1;
        if (!openParanoia())
            return -1;
        if (sector != next_) {
            cd().cdio_paranoia_seek(paranoia_, sector, SEEK_SET);
            next_ = sector;
        }
        for (int32_t i = 0; i < count; ++i) {
            const int16_t* samples = cd().cdio_paranoia_read_limited(paranoia_, nullptr, 20);
            if (!samples)
                return i > 0 ? i : -1;
            std::memcpy(buffer + size_t(i) * CDIO_CD_FRAMESIZE_RAW, samples, CDIO_CD_FRAMESIZE_RAW);
            ++next_;
        }
        return count;
    }

    bool setSpeed(int32_t factor) override
    {
        if (image_)
            return true;
        return cdio_ && cd().cdio_set_speed(cdio_, factor > 0 ? factor : -1) == DRIVER_OP_SUCCESS;
    }

    // The handle goes with the disc: this disc reads nothing more.
    bool eject() override
    {
        if (image_ || !cdio_)
            return false;
        closeParanoia();
        return cd().cdio_eject_media(&cdio_) == DRIVER_OP_SUCCESS;
    }

    bool closeTray() override
    {
        if (image_ || !cdio_)
            return false;
        const char* source = cd().cdio_get_arg(cdio_, "source");
        return source && cd().cdio_close_tray(source, nullptr) == DRIVER_OP_SUCCESS;
    }

private:
    bool openParanoia()
    {
        if (paranoia_)
            return true;
        drive_ = cd().cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
        if (!drive_ || cd().cdio_cddap_open(drive_) != 0)
            return false;
        paranoia_ = cd().cdio_paranoia_init(drive_);
        if (!paranoia_)
            return false;
        cd().cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        next_ = -1;
        return true;
    }

    void closeParanoia()
    {
        if (paranoia_)
            cd().cdio_paranoia_free(paranoia_);
        if (drive_)
            cd().cdio_cddap_close_no_free_cdio(drive_);
        paranoia_ = nullptr;
        drive_ = nullptr;
    }

    CdIo_t* cdio_;
    bool image_;
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    int32_t next_ = -1;
    std::string staged_;
};

} // namespace

bool isDiscSource(const std::string& path, std::string& why)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        why = "does not exist";
        return false;
    }
    if (S_ISREG(status.st_mode))
        return true;
    if (S_ISBLK(status.st_mode)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool drive = fd >= 0 && ::ioctl(fd, CDROM_GET_CAPABILITY, 0) >= 0;
        if (fd >= 0)
            ::close(fd);
        if (drive)
            return true;
        why = "is a device that is not a CD drive";
        return false;
    }
    why = S_ISFIFO(status.st_mode)   ? "is a pipe, not a CD drive or a disc image"
          : S_ISDIR(status.st_mode)  ? "is a folder, not a CD drive or a disc image"
          : S_ISSOCK(status.st_mode) ? "is a socket, not a CD drive or a disc image"
                                     : "is a device that is not a CD drive";
    return false;
}

std::unique_ptr<AudioCDDisc> openCdioDisc(const std::string& drive)
{
    if (!cd().usable)
        return nullptr;
    if (std::string why; !isDiscSource(drive, why))
        return nullptr;
    std::string opened;
    std::string staged = stageCueSheet(drive, opened);
    CdIo_t* cdio = cd().cdio_open(opened.c_str(), DRIVER_UNKNOWN);
    if (!cdio) {
        if (!staged.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(staged, ignored);
        }
        return nullptr;
    }
    return std::make_unique<CdioDisc>(cdio, std::move(staged));
}

std::vector<std::string> findCdioDrives(size_t limit)
{
    std::vector<std::string> drives;
    if (char** devices = cd().usable ? cd().cdio_get_devices(DRIVER_DEVICE) : nullptr) {
        for (char** device = devices; *device && drives.size() < limit; ++device)
            drives.emplace_back(*device);
        cd().cdio_free_device_list(devices);
    }
    const char* image = std::getenv("LUMETRA_CD_IMAGE");
    if (image && *image && drives.size() < limit)
        drives.emplace_back(image);
    return drives;
}

} // namespace lumetra
