#pragma once
// PSampleInformation: the strip under the sample editor's waveform with three fields: the
// clip's format and length, the display format's name, and the selection with the number of
// edits and the zoom. The texts are built from format texts that may be translated; a
// translation serves only when its conversions are those of the English text.

#include <cstdint>
#include <string>

#include "ui/windows/UView.h"

namespace lumetra {

class PSampleViewer;

class PSampleInformation : public UView {
    LUMETRA_DECLARE_CLASS(PSampleInformation, UView)
public:
    static constexpr int32_t kHeight = 25;
    static constexpr int32_t kClipInfoWidth = 240;
    static constexpr int32_t kDomainInfoWidth = 80;
    static constexpr int32_t kTextInset = 5;

    PSampleInformation() = default;
    // The viewer is not retained: the controller keeps both and drops this first. The line
    // listens to the viewer's range selection, which it shows.
    PSampleInformation(const URect& frame, PSampleViewer* viewer);
    ~PSampleInformation() override;
    CmObject* clone() const override { return nullptr; }
    void setViewer(PSampleViewer* viewer);
    // A change of the selection it listens to: the line is drawn again.
    void update(CmObject* sender, int32_t hint) override;

    // The three fields' texts in frames ("Samples").
    static std::string clipText(double rate, int32_t bits, int64_t length);
    static std::string domainText();
    // No selection when start is negative; count 0 is a position.
    static std::string editorText(int64_t start, int64_t count, int32_t edits, double zoom);
    // The translated format when its conversions match the English one's, else the English.
    static const char* checkedFormat(const char* english, const char* translated);

    void draw(const URect& area) override;

private:
    PSampleViewer* viewer_ = nullptr;
};

void registerSampleInformationClasses();

} // namespace lumetra
