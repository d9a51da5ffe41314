#pragma once
// The host's XML reader and writer for components: FXmlReaderInterface and
// FXmlWriterInterface over host streams.

#include <memory>

#include "persistence/host/FHostObject.h"
#include "persistence/xml/FXmlReader.h"

namespace lumetra {

// An XML reader that hands start tags, end tags and text to a component's handler.
class FForwardingXmlReader : public FXmlReader {
public:
    // The handler is not owned; the reader face is the one the handler is told about.
    FForwardingXmlReader(FStream* stream, FXmlReaderHandler* handler, FXmlReaderInterface* readerFace);

    bool startElement(const char* name, const CmArray& attributes, bool isEmpty, void* context) override;
    bool endElement(const char* name, void* context) override;
    void characters(const char* text, int32_t length, void* context) override;

private:
    FXmlReaderHandler* handler_;
    FXmlReaderInterface* readerFace_;
};

class FHostXmlReader : public FHostObject<FHostXmlReader, FXmlReaderInterface> {
public:
    FHostXmlReader() = default;

    int32_t attach(FStreamInterface* stream, FXmlReaderHandler* handler) override;
    int32_t parse() override;
    int32_t setError(int32_t reason) override;
    int32_t getCurrentElementName(const char** outName) override;

private:
    std::unique_ptr<FForwardingXmlReader> reader_;
};

// The writer keeps a reference to its stream while it lives, so that a stream the
// component closes through the file-system interface is never written after it is gone.
class FHostXmlWriter : public FHostObject<FHostXmlWriter, FXmlWriterInterface> {
public:
    FHostXmlWriter() = default;
    ~FHostXmlWriter() override;

    int32_t attach(FStreamInterface* stream) override;
    int32_t startElement(const char* name, int32_t attributeCount, const char* const* attributeNames,
                         const char* const* attributeValues, bool isEmpty) override;
    int32_t endElement(const char* name) override;
    int32_t writeText(const char* text) override;

private:
    std::unique_ptr<FXmlWriter> writer_;
    FStream* stream_ = nullptr;
};

} // namespace lumetra
