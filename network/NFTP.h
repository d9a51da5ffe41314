#pragma once
// The record of one FTP client connection: its texts, switches and numbers, the control
// and data streams, and the status texts a client shows while it works. The dialogue itself
// is not built: nothing sends FTP commands.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/CmString.h"

#include <cstdint>

namespace lumetra {

class NStream;

class NFTP : public FShared {
    LUMETRA_DECLARE_CLASS(NFTP, FShared)
public:
    // The status texts, in the order of statusText.
    enum Status : int32_t {
        kResolvingHost = 1,
        kTryToLogin,
        kLogOut,
        kConnected,
        kLoginIncorrect,
        kNeedAccount,
        kConnectionFailed,
        kAborting,
        kDownloading,
        kUploading,
        kGetDirectoryListing,
        kChangeDirectory,
        kError,
        kFileNotFound,
        kPermissionDenied,
        kCannotCreateDirectory,
        kCannotDeleteDirectory,
        kCannotDeleteFile,
    };
    static constexpr int32_t kStatusCount = 18;

    NFTP() = default;
    // Every field; a clone holds references of its own to the streams it shares.
    NFTP(const NFTP& other);
    NFTP& operator=(const NFTP&) = delete;
    ~NFTP() override;
    CmObject* clone() const override { return new NFTP(*this); }

    // The translated text of a status (1 .. kStatusCount); "" outside.
    static const char* statusText(int32_t status);

    // Takes over the caller's reference; the record releases it at its end only when it owns it.
    void setControlStream(NStream* stream, bool owns);
    // Takes over the caller's reference.
    void setDataStream(NStream* stream);
    NStream* getControlStream() const { return controlStream_; }
    NStream* getDataStream() const { return dataStream_; }
    bool ownsControlStream() const { return ownsControlStream_; }

    CmStr texts[5];
    bool flags[2] = {false, false};
    int32_t values[3] = {0, 0, 0};
    uint16_t port = 0;
    CmStr status;
    uint32_t words[2] = {0, 0};

private:
    bool ownsControlStream_ = false;
    NStream* controlStream_ = nullptr;
    NStream* dataStream_ = nullptr;
};

class NFTPCmdString : public CmString {
    LUMETRA_DECLARE_CLASS(NFTPCmdString, CmString)
public:
    NFTPCmdString() = default;
    explicit NFTPCmdString(const char* text) : CmString(text) {}
    NFTPCmdString(const NFTPCmdString& other) = default;
    CmObject* clone() const override { return new NFTPCmdString(*this); }
};

} // namespace lumetra
