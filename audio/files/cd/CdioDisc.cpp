#include "audio/files/cd/AudioCDDisc.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace lumetra {

namespace {

// libcdio writes its warnings (a short pregap in an image, a drive that ignores a speed) to
// the terminal: the grabber answers in its own terms, so only errors pass.
void quietLog(cdio_log_level_t level, const char* message)
{
    if (level >= CDIO_LOG_ERROR && message)
        std::fprintf(stderr, "cd: %s\n", message);
}

void installLog()
{
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(&quietLog); });
}

bool isImage(CdIo_t* cdio)
{
    const driver_id_t driver = cdio_get_driver_id(cdio);
    return driver == DRIVER_BINCUE || driver == DRIVER_NRG || driver == DRIVER_CDRDAO;
}

class CdioDisc final : public AudioCDDisc {
public:
    explicit CdioDisc(CdIo_t* cdio) : cdio_(cdio), image_(isImage(cdio)) {}
    ~CdioDisc() override
    {
        closeParanoia();
        if (cdio_)
            cdio_destroy(cdio_);
    }

    bool readToc(std::vector<AudioCDTocEntry>& entries) override
    {
        entries.clear();
        if (!cdio_)
            return false;
        const track_t first = cdio_get_first_track_num(cdio_);
        const track_t count = cdio_get_num_tracks(cdio_);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
            return false;
        const lsn_t leadOut = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
        for (track_t t = first; t < first + count; ++t) {
            AudioCDTocEntry entry;
            entry.point = t;
            entry.audio = cdio_get_track_format(cdio_, t) == TRACK_FORMAT_AUDIO;
            entry.startBlock = cdio_get_track_lsn(cdio_, t);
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
            return cdio_read_audio_sectors(cdio_, buffer, sector, uint32_t(count)) == DRIVER_OP_SUCCESS ? count : -1;
        if (!openParanoia())
            return -1;
        if (sector != next_) {
            cdio_paranoia_seek(paranoia_, sector, SEEK_SET);
            next_ = sector;
        }
        for (int32_t i = 0; i < count; ++i) {
            const int16_t* samples = cdio_paranoia_read_limited(paranoia_, nullptr, 20);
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
        return cdio_ && cdio_set_speed(cdio_, factor > 0 ? factor : -1) == DRIVER_OP_SUCCESS;
    }

    // The handle goes with the disc: this disc reads nothing more.
    bool eject() override
    {
        if (image_ || !cdio_)
            return false;
        closeParanoia();
        return cdio_eject_media(&cdio_) == DRIVER_OP_SUCCESS;
    }

    bool closeTray() override
    {
        if (image_ || !cdio_)
            return false;
        const char* source = cdio_get_arg(cdio_, "source");
        return source && cdio_close_tray(source, nullptr) == DRIVER_OP_SUCCESS;
    }

private:
    bool openParanoia()
    {
        if (paranoia_)
            return true;
        drive_ = cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
        if (!drive_ || cdio_cddap_open(drive_) != 0)
            return false;
        paranoia_ = cdio_paranoia_init(drive_);
        if (!paranoia_)
            return false;
        cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        next_ = -1;
        return true;
    }

    void closeParanoia()
    {
        if (paranoia_)
            cdio_paranoia_free(paranoia_);
        if (drive_)
            cdio_cddap_close_no_free_cdio(drive_);
        paranoia_ = nullptr;
        drive_ = nullptr;
    }

    CdIo_t* cdio_;
    bool image_;
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    int32_t next_ = -1;
};

} // namespace

std::unique_ptr<AudioCDDisc> openCdioDisc(const std::string& drive)
{
    installLog();
    CdIo_t* cdio = cdio_open(drive.c_str(), DRIVER_UNKNOWN);
    if (!cdio)
        return nullptr;
    return std::make_unique<CdioDisc>(cdio);
}

std::vector<std::string> findCdioDrives(size_t limit)
{
    installLog();
    std::vector<std::string> drives;
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** device = devices; *device && drives.size() < limit; ++device)
            drives.emplace_back(*device);
        cdio_free_device_list(devices);
    }
    const char* image = std::getenv("LUMETRA_CD_IMAGE");
    if (image && *image && drives.size() < limit)
        drives.emplace_back(image);
    return drives;
}

} // namespace lumetra
