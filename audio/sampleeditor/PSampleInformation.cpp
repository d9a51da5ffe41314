/*
 * Paints three text fields in a row: the clip's format and length, a fixed word for the unit, and
 * the selection with edit count and zoom. setViewer hooks the view onto the viewer's range
 * selection, whose notices reach update, which asks for a redraw; draw then reads clip and
 * selection afresh from the viewer, so no text is kept between draws. Translated printf-style
 * formats go through checkedFormat, because one with other conversions would make snprintf read
 * the wrong arguments. The link to the selection must be undone before this object dies, which the
 * destructor does.
 */
#include "audio/sampleeditor/PSampleInformation.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

constexpr int32_t kBackgroundColour = 9;
constexpr int32_t kLeftAligned = 1;

// The conversions of a format text in order ("%%" is none).
std::string conversionsOf(const char* format)
{
    // "%.3f kHz - %d bits - " gives ".3f,d,". A translation with another precision or with
    // numbered arguments such as %1$d therefore differs and is turned down.
    std::string out;
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // Flags, width, precision and length stay part of the conversion.
        while (*p && std::strchr("-+ #0123456789.lhzjt", *p))
            out.push_back(*p++);
        // A lone % at the end of the text stops here; another step of the loop would run past the
        // terminator.
        if (!*p)
            break;
        out.push_back(*p);
        out.push_back(',');
    }
    return out;
}

// The translation of an English format, kept only when it converts the same arguments.
const char* format(const char* english) { return PSampleInformation::checkedFormat(english, tr(english)); }

template <class... Args>
std::string formatted(const char* english, Args... args)
{
    char text[256];
    // Longer texts are cut at 255 characters.
    std::snprintf(text, sizeof text, format(english), args...);
    return text;
}

} // namespace

PSampleInformation::PSampleInformation(const URect& frame, PSampleViewer* viewer) : UView(frame, "PSampleInformation")
{
    setViewer(viewer);
}

PSampleInformation::~PSampleInformation() { PRangeSelection::unlinkListener(this); }

void PSampleInformation::setViewer(PSampleViewer* viewer)
{
    // Unlinked first, so that a change of viewer leaves no listener on the former selection.
    PRangeSelection::unlinkListener(this);
    viewer_ = viewer;
    if (auto* range = viewer_ ? dynamic_cast<PRangeSelection*>(viewer_->getSelection()) : nullptr)
        range->addListener(this);
}

void PSampleInformation::update(CmObject* sender, int32_t hint)
{
    // Other senders and hint 2 cause no redraw here, but are still passed on to the base class.
    if (viewer_ && sender && sender == viewer_->getSelection() && hint != 2)
        invalidate(getBounds());
    UView::update(sender, hint);
}

const char* PSampleInformation::checkedFormat(const char* english, const char* translated)
{
    if (!translated || conversionsOf(translated) != conversionsOf(english))
        return english;
    return translated;
}

std::string PSampleInformation::clipText(double rate, int32_t bits, int64_t length)
{
    // In English, 44100.0, 16 and 1000 give "44.100 kHz - 16 bits - Length: 1000".
    std::string text = formatted("%.3f kHz - %d bits - ", rate / 1000.0, bits);
    char tail[64];
    std::snprintf(tail, sizeof tail, "%s%s ", tr("Length"), tr(":"));
    text += tail;
    std::snprintf(tail, sizeof tail, format("%ld"), long(length));
    return text + tail;
}

std::string PSampleInformation::domainText() { return tr("Samples"); }

// Frames come in 0-based and are shown 1-based: start 9 with count 5 reads [ 10 - 14 ], with count
// 1 [ 10 ]. A position at 9 lies between the frames 9 and 10 and reads [ 9 - 10 ].
std::string PSampleInformation::editorText(int64_t start, int64_t count, int32_t edits, double zoom)
{
    std::string text;
    // The formats are the translation file's keys: long is 64-bit here.
    const long s = long(start), n = long(count);
    if (start < 0)
        text = tr("Selected: -      ");
    else if (count == 0)
        text = formatted("Selected Between: [ %ld - %ld ]      ", s, s + 1);
    else if (count == 1)
        text = formatted("Selected: 1 Frame [ %ld ]       ", s + 1);
    else
        text = formatted("Selected: %ld [ %ld - %ld ]       ", n, s + 1, s + n);
    char tail[64];
    std::snprintf(tail, sizeof tail, "%s %d", tr("Edits:"), edits);
    text += tail;
    std::snprintf(tail, sizeof tail, "     %s ", tr("Zoom:"));
    text += tail;
    // Zero and negative zooms are printed as they are, which keeps them out of the division below;
    // 0.25 becomes "1 / 4.00".
    if (zoom > 1.0 || zoom <= 0.0)
        std::snprintf(tail, sizeof tail, "%.2lf", zoom);
    else
        std::snprintf(tail, sizeof tail, "1 / %.2lf", 1.0 / zoom);
    return text + tail;
}

void PSampleInformation::draw(const URect& area)
{
    UDrawPort port(this);
    port.setBrushColor(kBackgroundColour);
    port.fillRect(area);
    PAudioClip* clip = viewer_ ? viewer_->getClip() : nullptr;
    if (!clip)
        return;
    int64_t start = -1, count = 0;
    // getSelectedFrames leaves start at 0 when it fails, which editorText would show as a position
    // before the first frame.
    if (!viewer_->getSelectedFrames(start, count))
        start = -1;
    const int32_t edits = clip->getEditHistory().getCount();
    const std::string fields[3] = {clipText(clip->getSampleRate(), clip->getBitsPerSample(), clip->getLength()),
                                   domainText(), editorText(start, count, edits, viewer_->getSamplesPerPixel())};
    // With the inset the texts begin at 5, 245 and 325; the last field takes the width that is
    // left.
    const int32_t lefts[3] = {0, kClipInfoWidth, kClipInfoWidth + kDomainInfoWidth};
    const int32_t rights[3] = {kClipInfoWidth, kClipInfoWidth + kDomainInfoWidth, getWidth()};
    // Its own font each time: the window's views share one drawing device, and a refresh
    // drawn at once would otherwise show the font of whichever view drew last.
    if (UScheme* scheme = getScheme()) {
        UFont font = scheme->getFont(SchemeFont::kSmallDataFont);
        font.setColor(scheme->getColor(SchemeElement::kDataFieldFore));
        port.setFont(font);
    } else {
        port.setFont(UFont());
    }
    for (int32_t i = 0; i < 3; ++i)
        port.drawTextInRect(fields[i].c_str(), URect(lefts[i] + kTextInset, 0, rights[i], getHeight()), kLeftAligned, 0);
}

void registerSampleInformationClasses()
{
    registerClass<PSampleInformation>(UView::classRecord(), &createDefaultInstance<PSampleInformation>);
}

} // namespace lumetra
