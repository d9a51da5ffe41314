#include "network/NFTP.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "network/NStream.h"

namespace lumetra {

namespace {

UTranslatedString kStatusTexts[NFTP::kStatusCount] = {
    {"Resolving host ..."},    {"Try to login ..."},        {"Log out ..."},
    {"Connected"},             {"Login incorrect !"},       {"Need Account."},
    {"Connection failed !"},   {"Aborting ..."},            {"Downloading ..."},
    {"Uploading ..."},         {"Get Directory Listing ..."}, {"Change Directory ..."},
    {"Error !"},               {"File not found !"},        {"Permission denied."},
    {"Can not create Directory."}, {"Can not delete Directory."}, {"Can not delete File."},
};

} // namespace

NFTP::NFTP(const NFTP& other)
    : FShared(other), port(other.port), status(other.status), ownsControlStream_(other.ownsControlStream_),
      controlStream_(other.controlStream_), dataStream_(other.dataStream_)
{
    for (int32_t i = 0; i < 5; ++i)
        texts[i] = other.texts[i];
    flags[0] = other.flags[0];
    flags[1] = other.flags[1];
    for (int32_t i = 0; i < 3; ++i)
        values[i] = other.values[i];
    words[0] = other.words[0];
    words[1] = other.words[1];
    // Each record gives back what it releases: a clone takes its own references.
    if (controlStream_ && ownsControlStream_)
        controlStream_->retain();
    if (dataStream_)
        dataStream_->retain();
}

NFTP::~NFTP()
{
    if (controlStream_ && ownsControlStream_)
        controlStream_->release();
    if (dataStream_)
        dataStream_->release();
    controlStream_ = nullptr;
    dataStream_ = nullptr;
}

const char* NFTP::statusText(int32_t which)
{
    if (which < 1 || which > kStatusCount)
        return "";
    return kStatusTexts[which - 1].getText();
}

void NFTP::setControlStream(NStream* stream, bool owns)
{
    if (controlStream_ && ownsControlStream_)
        controlStream_->release();
    controlStream_ = stream;
    ownsControlStream_ = owns;
}

void NFTP::setDataStream(NStream* stream)
{
    if (dataStream_)
        dataStream_->release();
    dataStream_ = stream;
}

void registerFtpClasses()
{
    registerClass<NFTP>(FShared::classRecord(), &createDefaultInstance<NFTP>);
    registerClass<NFTPCmdString>(CmString::classRecord(), &createDefaultInstance<NFTPCmdString>);
    static FTerminator dialUp([] { return true; }, "NDialUpConnection");
}

} // namespace lumetra
