/*
 * Reads and writes XML for components over the host's own streams. FHostXmlReader is attached to a
 * stream and a handler, and its parse runs a FForwardingXmlReader whose callbacks pass tags and
 * text to that handler. The handler can call setError during the parse, which changes the status
 * the tag callbacks check. FHostXmlWriter checks its arguments and hands elements and text to an
 * FXmlWriter. Both need an attach first: until then their other calls answer
 * kCmResultNotImplemented, and once it has made a reader or writer a further attach answers
 * kCmResultFalse.
 */
#include "persistence/host/FHostXml.h"

#include <new>

#include "persistence/host/FHostFiles.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

// ---------------------------------------------------------------- FForwardingXmlReader

FForwardingXmlReader::FForwardingXmlReader(FStream* stream, FXmlReaderHandler* handler,
                                           FXmlReaderInterface* readerFace)
    : FXmlReader(stream, true), handler_(handler), readerFace_(readerFace)
{
}

bool FForwardingXmlReader::startElement(const char* name, const CmArray& attributes, bool isEmpty, void*)
{
    const int32_t count = attributes.getCount();
    // The arrays below have a fixed size, so a tag with too many attributes must be refused before
    // the loop fills them; exactly kMaxAttributes still fits.
    if (count > FXmlReaderInterface::kMaxAttributes) {
        setStatus(kRefused);
        return false;
    }
    const char* names[FXmlReaderInterface::kMaxAttributes];
    const char* values[FXmlReaderInterface::kMaxAttributes];
    for (int32_t i = 0; i < count; ++i) {
        const auto* attribute = static_cast<const FXmlAttribute*>(attributes.at(i));
        // The pointers are borrowed and the arrays live on this stack frame, so a handler must
        // copy whatever it keeps after the call.
        names[i] = attribute->name.text();
        values[i] = attribute->value.text();
    }
    handler_->startElement(readerFace_, name, count, names, values);
    // The handler sees an empty element end as well.
    if (isEmpty && getStatus() == kOk)
        handler_->endElement(readerFace_, name);
    // If the handler called setError during the start tag, an empty element's end is not reported
    // and false goes back to the parser.
    return getStatus() == kOk;
}

bool FForwardingXmlReader::endElement(const char* name, void*)
{
    handler_->endElement(readerFace_, name);
    return getStatus() == kOk;
}

void FForwardingXmlReader::characters(const char* text, int32_t length, void*)
{
    handler_->characters(readerFace_, text, length);
}

// ---------------------------------------------------------------- FHostXmlReader

int32_t FHostXmlReader::attach(FStreamInterface* stream, FXmlReaderHandler* handler)
{
    if (reader_)
        return kCmResultFalse;
    if (!stream || !handler)
        return kCmResultInvalidArgument;
    // Only a live stream object of the host's own making is used.
    FHostStream* host = FHostStream::fromInterface(stream);
    if (!host || !host->getStream())
        return kCmResultInvalidArgument;
    // With nothrow a failed allocation leaves reader_ empty, so attach can be tried again.
    reader_.reset(new (std::nothrow) FForwardingXmlReader(host->getStream(), handler, getInterface()));
    return reader_ ? kCmResultOk : kCmResultFalse;
}

int32_t FHostXmlReader::parse()
{
    if (!reader_)
        return kCmResultNotImplemented;
    return reader_->parse(nullptr) ? kCmResultOk : kCmResultFalse;
}

int32_t FHostXmlReader::setError(int32_t reason)
{
    if (!reader_)
        return kCmResultNotImplemented;
    // Reason 1 means refused; any other value, 0 included, counts as malformed.
    reader_->setStatus(reason == 1 ? FXmlReader::kRefused : FXmlReader::kMalformed);
    return kCmResultOk;
}

int32_t FHostXmlReader::getCurrentElementName(const char** outName)
{
    if (!reader_)
        return kCmResultNotImplemented;
    if (!outName)
        return kCmResultInvalidArgument;
    *outName = reader_->getCurrentElementName();
    return kCmResultOk;
}

// ---------------------------------------------------------------- FHostXmlWriter

FHostXmlWriter::~FHostXmlWriter()
{
    // The writer goes before the stream reference, so the stream still exists while the writer's
    // destructor runs.
    writer_.reset();
    if (stream_)
        stream_->release();
}

int32_t FHostXmlWriter::attach(FStreamInterface* stream)
{
    if (writer_)
        return kCmResultFalse;
    // A null stream is accepted but makes no writer, so attach can still be called later with a
    // real stream.
    if (!stream)
        return kCmResultOk;
    // Only a live stream object of the host's own making is used.
    FHostStream* host = FHostStream::fromInterface(stream);
    if (!host || !host->getStream())
        return kCmResultInvalidArgument;
    writer_.reset(new (std::nothrow) FXmlWriter(host->getStream(), FXmlWriter::kEscapeValues));
    if (writer_) {
        // The reference is taken only when there is a writer, so the destructor's release matches
        // exactly one retain.
        stream_ = host->getStream();
        stream_->retain();
    }
    return kCmResultOk;
}

int32_t FHostXmlWriter::startElement(const char* name, int32_t attributeCount, const char* const* attributeNames,
                                     const char* const* attributeValues, bool isEmpty)
{
    if (!writer_)
        return kCmResultNotImplemented;
    // Both arrays may be null when the count is 0. With a positive count both are needed, though a
    // single null entry is taken as an empty string.
    if (!name || attributeCount < 0 || (attributeCount > 0 && (!attributeNames || !attributeValues)))
        return kCmResultInvalidArgument;
    CmArray attributes(attributeCount, 10);
    // The array owns the attributes created below, so they go with it when the call returns.
    attributes.setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t i = 0; i < attributeCount; ++i)
        attributes.add(new FXmlAttribute(attributeNames[i] ? attributeNames[i] : "",
                                         attributeValues[i] ? attributeValues[i] : ""));
    return writer_->startElement(name, &attributes, isEmpty) ? kCmResultOk : kCmResultFalse;
}

int32_t FHostXmlWriter::endElement(const char* name)
{
    if (!writer_)
        return kCmResultNotImplemented;
    if (!name)
        return kCmResultInvalidArgument;
    return writer_->endElement(name) ? kCmResultOk : kCmResultFalse;
}

int32_t FHostXmlWriter::writeText(const char* text)
{
    if (!writer_)
        return kCmResultNotImplemented;
    if (!text)
        return kCmResultInvalidArgument;
    return writer_->writeText(text) ? kCmResultOk : kCmResultFalse;
}

} // namespace lumetra
