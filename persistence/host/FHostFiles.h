#pragma once
// The host objects of streams, paths and the native file system for components.

#include "persistence/host/FHostObject.h"

namespace lumetra {

class FStream;
class FNPath;

// An FStream through FStreamInterface. The stream is not counted: the host keeps it
// alive and closes it. A stream opened through the file-system interface is the
// component's: closeFile closes it, and so does the last release when the component
// never called closeFile, so that no written bytes are lost.
class FHostStream : public FHostObject<FHostStream, FStreamInterface> {
public:
    explicit FHostStream(FStream* stream, bool openedForComponent = false);
    ~FHostStream() override;

    // Null once closed.
    FStream* getStream() const { return stream_; }
    // Closes a stream that the file-system interface opened; false for any other.
    bool closeOpenedStream();

    int32_t read(void* buffer, int32_t count, int32_t* outCount) override;
    int32_t write(const void* buffer, int32_t count, int32_t* outCount) override;
    int32_t seek(int64_t position, int32_t mode, int64_t* outPosition) override;
    int32_t tell(int64_t* outPosition) override;

private:
    FStream* stream_;
    bool openedForComponent_;
};

// An FNPath through FPathInterface, with a reference of its own.
class FHostPath : public FHostObject<FHostPath, FPathInterface> {
public:
    // A given path is retained; without one a new empty file path is made.
    explicit FHostPath(FNPath* path = nullptr);
    ~FHostPath() override;

    FNPath* getPath() const { return path_; }

    int32_t getFullPath(char* buffer) override;
    int32_t setFullPath(const char* nativePath, int32_t kind) override;
    int32_t setName(const char* name) override;
    int32_t getName(char* buffer) override;
    int32_t getFolder(char* buffer) override;
    int32_t getKind(int32_t* outKind) override;
    int32_t descend(const char* name, int32_t kind) override;
    int32_t ascend() override;
    int32_t getFileType(FHostFileTypeRecord* record) override;
    int32_t setFileType(const FHostFileTypeRecord* record) override;

private:
    FNPath* path_;
};

// The process-wide native file system through FFileSystemInterface.
class FHostFileSystem final : public FHostService<FFileSystemInterface> {
public:
    static FHostFileSystem& instance();

    int32_t createFile(FPathInterface* path, int32_t mode, FStreamInterface** outStream) override;
    int32_t openFile(FPathInterface* path, int32_t mode, FStreamInterface** outStream) override;
    int32_t closeFile(FStreamInterface* stream) override;
    int32_t removeFile(FPathInterface* path) override;
    int32_t exists(FPathInterface* path, uint8_t* outFlag) override;
    int32_t renameFile(FPathInterface* path, const char* newName) override;
    int32_t moveFile(FPathInterface* source, FPathInterface* target, bool updateSource) override;
    int32_t makeValidName(char* buffer) override;
    int32_t pathFromUrl(const char* url, FPathInterface** outPath) override;
    int32_t chooseFile(bool save, const char* prompt, const FHostFileTypeRecord* type,
                       FPathInterface** outPath) override;

private:
    FHostFileSystem() = default;
    int32_t open(FPathInterface* path, int32_t mode, FStreamInterface** outStream, bool create);
};

} // namespace lumetra
