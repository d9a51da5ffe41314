#pragma once
// A video file whose reader the tests count: opens, closes and decodes, with pictures of
// the size asked for; its frame rectangle is settable (an empty one: no format handler).

#include "audio/files/video/VideoFile.h"
#include "ui/draw/UBitmap.h"

namespace lumetra::testing {

struct Counts {
    int32_t opens = 0;
    int32_t closes = 0;
    int32_t decodes = 0;
    VideoRect size{0, 0, 720, 576}; // what the reader reports
    int32_t frames = 50;              // at 25 a second
};

class CountingStream : public VideoStream {
public:
    CountingStream(VideoFile* file, Counts& counts) : VideoStream(file, 0), counts_(counts) {}
    void decodeFrame(int32_t) override {}
    UBitmap* getImage() override { return nullptr; }
    UBitmap* getFrameBitmap(int32_t, int32_t width, int32_t height) override
    {
        ++counts_.decodes;
        return new UBitmap(UPoint(width, height));
    }

private:
    Counts& counts_;
};

class CountingHandler : public VideoFileHandler {
public:
    CountingHandler(VideoFile* file, Counts& counts) : VideoFileHandler(file), counts_(counts) {}
    bool open() override
    {
        ++counts_.opens;
        file_->setFrameCount(counts_.frames);
        file_->setRate(25.0f);
        file_->setSize(counts_.size);
        return true;
    }
    bool create() override { return false; }
    bool close() override
    {
        ++counts_.closes;
        return true;
    }
    VideoStream* createStream(int32_t) override { return new CountingStream(file_, counts_); }
    static constexpr int32_t kFrames = 50;

private:
    Counts& counts_;
};

class FakeVideoFile : public VideoFile {
public:
    explicit FakeVideoFile(Counts& counts) { setHandler(new CountingHandler(this, counts)); }
};

} // namespace lumetra::testing
