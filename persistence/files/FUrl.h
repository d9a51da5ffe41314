#pragma once
// FUrl: a URL (protocol, host, port, file part, user, password) that is also a path. The
// handler registered for its protocol opens a stream on the resource behind it.
//
// The file part is kept as written (undecoded); the handler that needs the bytes unescapes
// it. The password is never written to an archive or saved in attributes.

#include "foundation/text/CmStr.h"
#include "persistence/files/FPath.h"

#include <cstdint>

namespace lumetra {

class FStream;
class FUrl;

// Opens the data behind one URL. The URL owns its handler; the handler keeps a plain
// pointer back to it. open comes before getStream and getSize; close ends the use.
class FUrlHandler : public FShared {
    LUMETRA_DECLARE_CLASS(FUrlHandler, FShared)
public:
    explicit FUrlHandler(FUrl* url = nullptr) : url_(url) {}
    ~FUrlHandler() override;
    // A handler serves one URL; a copy would share its stream.
    CmObject* clone() const override { return nullptr; }

    virtual bool open() = 0;
    virtual bool close() = 0;
    // Breaks off a transfer that blocks in another thread.
    virtual void abort() {}
    // The body of the resource; null while closed.
    virtual FStream* getStream() { return stream_; }
    // The resource's size in bytes (64 bits: resources pass 2 GiB); -1 when not known.
    virtual int64_t getSize() { return -1; }

    FUrl* getUrl() const { return url_; }
    // Why the last open failed, as one sentence for the user ("" when it did not fail).
    const char* getErrorText() const { return errorText_.text(); }

protected:
    void setErrorText(const char* text) { errorText_ = text; }

    FUrl* url_ = nullptr;
    FStream* stream_ = nullptr;
    CmStr errorText_;
};

// A "file" URL: the file part, unescaped, is the native path of a file opened for reading.
class FUrlFileHandler : public FUrlHandler {
    LUMETRA_DECLARE_CLASS(FUrlFileHandler, FUrlHandler)
public:
    explicit FUrlFileHandler(FUrl* url = nullptr) : FUrlHandler(url) {}
    ~FUrlFileHandler() override;

    bool open() override;
    bool close() override;
    int64_t getSize() override { return size_; }

    static FUrlHandler* create(FUrl* url) { return new FUrlFileHandler(url); }

private:
    int64_t size_ = 0;
};

// One record of the handler registry.
class UrlMetaHandler : public CmObject {
    LUMETRA_DECLARE_CLASS(UrlMetaHandler, CmObject)
public:
    using Factory = FUrlHandler* (*)(FUrl* url);
    UrlMetaHandler() = default;
    UrlMetaHandler(const char* protocol, int32_t defaultPort, Factory factory)
        : protocol(protocol), defaultPort(defaultPort), factory(factory)
    {
    }
    CmObject* clone() const override { return new UrlMetaHandler(*this); }

    CmStr protocol;
    int32_t defaultPort = 0;
    Factory factory = nullptr;
};

class FUrl : public FPath {
    LUMETRA_DECLARE_CLASS(FUrl, FPath)
public:
    FUrl() = default;
    // The text becomes the path's name, then it is parsed (setName).
    explicit FUrl(const char* text);
    // The parts as given, host and file trimmed; nothing is parsed.
    FUrl(const char* protocol, const char* host, uint16_t port, const char* file, const char* user,
         const char* password);
    // All six parts; the copy has no handler.
    FUrl(const FUrl& other);
    FUrl& operator=(const FUrl&) = delete;
    ~FUrl() override;
    CmObject* clone() const override { return new FUrl(*this); }

    // Parses a URL text into the parts it holds; the parts it lacks keep their values. The
    // fragment ("#…") is dropped; an IPv6 literal host ("[::1]") is kept without brackets.
    void setName(const char* text) override;
    // Why the last parsed text is no usable URL ("its port is above 65535"); "" when it is.
    const char* getFault() const { return fault_.text(); }
    // The host as a URL or a Host line writes it: an IPv6 address in brackets.
    CmStr hostText() const;
    bool getBaseName(CmStr&) const override { return false; }
    // The composed text, as getText gives it.
    bool getFullPath(CmStr& out) const override;
    bool isEqual(const CmObject* other) const override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // Composes protocol://host[:port]/file into the name and answers it.
    const char* getText();
    // The text getText would give, without changing the name.
    CmStr composeText() const;
    // The protocol ("http", "file", …); false when the URL has none.
    bool getScheme(CmStr& out) const;

    // Makes sure the URL has a handler for its protocol; true when it has one. The handler
    // belongs to the URL.
    bool findHandler();
    FUrlHandler* getHandler() const { return handler_; }

    const CmStr& getProtocol() const { return protocol_; }
    const CmStr& getHost() const { return host_; }
    uint16_t getPort() const { return port_; }
    const CmStr& getFile() const { return file_; }
    const CmStr& getUser() const { return user_; }
    const CmStr& getPassword() const { return password_; }
    void setPort(uint16_t port) { port_ = port; }

    // Appends a record to the process-wide registry (filled at start-up, read afterwards).
    static bool registerHandler(const char* protocol, int32_t defaultPort, UrlMetaHandler::Factory factory);
    // The default port of the first record for the protocol; false when none serves it.
    static bool findDefaultPort(const char* protocol, int32_t& port);

    // Replaces every byte but - . / digits letters & + = ? _ ~ by %xx (lower-case digits).
    static void escape(CmStr& text);
    // Decodes the first %xx again and again from the start; %00 and bad digits are removed.
    static void unescape(CmStr& text);

private:
    CmStr protocol_;
    CmStr host_;
    uint16_t port_ = 0;
    CmStr file_;
    CmStr user_;
    CmStr password_;
    CmStr fault_;
    FUrlHandler* handler_ = nullptr;
};

} // namespace lumetra
