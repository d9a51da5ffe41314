#pragma once
// CmString: one text value in a reference-counted object, so that texts can live in
// containers, serve as dictionary keys, travel in archives and messages.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class CmString : public FShared {
    LUMETRA_DECLARE_CLASS(CmString, FShared)
public:
    CmString() = default;
    explicit CmString(const char* text, int32_t length = -1) : text_(text, length) {}
    explicit CmString(const CmStr& text, int32_t length = -1) : text_(text, length) {}
    explicit CmString(const CmStrRef& ref) : text_(ref) {}
    CmString(const CmString& other) : FShared(other), text_(other.text_) {}
    CmString& operator=(const CmString& other) = default;

    CmStr& getStr() { return text_; }
    const CmStr& getStr() const { return text_; }
    const char* text() const { return text_.text(); }
    void assignTranslated(UTranslatedString& translated) { text_.assignTranslated(translated); }

    CmObject* clone() const override { return new CmString(*this); }
    // Against another CmString: the texts as CmStr::compare orders them (the case switch
    // applies); against anything else, identity.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // h = (c + 64 h) mod tableSize over the characters taken as signed bytes, each step
    // brought into [0, tableSize) so that bytes above 0x7F never give a negative index.
    // Case is not folded.
    int32_t hash(int32_t tableSize) const override;
    std::ostream& printOn(std::ostream& out) const override;
    bool read(FArchive& archive) override { return text_.read(archive); }
    bool write(FArchive& archive) override { return text_.write(archive); }

private:
    CmStr text_;
};

template <class Container>
int32_t CmStr::split(Container& list, char separator) const
{
    forEachPiece(
        separator,
        [](void* context, const char* text, int32_t length) {
            auto& target = *static_cast<Container*>(context);
            auto* piece = new CmString(text, length);
            // The list keeps what it accepts; our creation reference goes back when a
            // sharing list took one of its own, or when the list refused the piece.
            if (!target.add(piece) || piece->getRetainCount() > 1)
                piece->release();
        },
        &list);
    return list.getCount();
}

} // namespace lumetra
