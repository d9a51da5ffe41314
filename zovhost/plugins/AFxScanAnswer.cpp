/*
 * Turns what a plug-in says about itself into lines of text and reads such lines back into the
 * same fields. An answer is filled from a loaded effect, written out by format and rebuilt from
 * bytes by parse, which refuses anything format would not lay out that way. Both directions use
 * one table of integer keys, so a change to the table changes the writer and the reader together.
 * A shell, a plug-in that contains others, has its own form with a list of contents. The limits on
 * claimed counts are not part of parsing; refusal checks them separately.
 */
#include "zovhost/plugins/AFxScanAnswer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Joins a key's text to the field it fills, so that writing and reading can loop over the fields
// instead of naming each one.
struct IntKey {
    const char* name;
    int32_t AFxScanAnswer::*field;
};

// The order is part of the format: a "described" line gives these values by position, without
// their names. Both sides must agree on it.
constexpr IntKey kIntKeys[] = {
    {"PMS", &AFxScanAnswer::pms},
    {"Num Programs", &AFxScanAnswer::numPrograms},
    {"Num Params", &AFxScanAnswer::numParams},
    {"Num Inputs", &AFxScanAnswer::numInputs},
    {"Num Outputs", &AFxScanAnswer::numOutputs},
    {"Flags", &AFxScanAnswer::flags},
    {"Delay", &AFxScanAnswer::delay},
    {"Category", &AFxScanAnswer::category},
    {"Unique ID", &AFxScanAnswer::uniqueId},
    {"Version", &AFxScanAnswer::version},
};
constexpr size_t kIntKeyCount = sizeof kIntKeys / sizeof kIntKeys[0];
// The position of "Category" in the table above, which must be adjusted if entries are moved or
// put in before it.
constexpr size_t kCategoryKey = 7;

// Accepts only digits with an optional minus, and leaves the output untouched on failure. Eleven
// characters are enough for -2147483648, and any number that short fits in 64 bits, so the sum
// cannot overflow before the range check.
bool parseInt(std::string_view text, int32_t& out)
{
    if (text.empty() || text.size() > 11)
        return false;
    size_t at = 0;
    const bool negative = text[0] == '-';
    if (negative && text.size() == 1)
        return false;
    at = negative ? 1 : 0;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        value = value * 10 + (text[at] - '0');
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = int32_t(value);
    return true;
}

// Texts from a plug-in go on one line.
bool printable(std::string_view text)
{
    for (char c : text)
        if (c == '\n' || c == '\r' || c == 0)
            return false;
    return true;
}

} // namespace

AFxScanAnswer AFxScanAnswer::fromEffect(ANEffect& effect)
{
    AFxScanAnswer answer;
    const int32_t flags = effect.getFlags();
    answer.numInputs = effect.getNumInputs();
    answer.numOutputs = effect.getNumOutputs();
    // One input gives 1 whatever the flags say; any other count gives 2 without the mono flag and
    // 0 with it.
    answer.pms = answer.numInputs == 1 ? 1 : (flags & effFlagsCanMono) == 0 ? 2 : 0;
    // The counts as claimed, for the bounds to be checked.
    const ZovEffectRecord* record = effect.getRecord();
    answer.numPrograms = record != nullptr ? record->numPrograms : 0;
    answer.numParams = record != nullptr ? record->numParams : 0;
    answer.flags = flags;
    answer.delay = effect.getRecord() != nullptr ? effect.getRecord()->initialDelay : 0;
    // The synth flag decides first, and such an effect is not asked for its category at all.
    answer.category = (flags & effFlagsIsSynth) != 0
                          ? kPlugCategSynth
                          : int32_t(effect.dispatch(effGetPlugCategory, 0, 0, nullptr, 0.0f));
    answer.uniqueId = effect.getUniqueId();
    const int32_t version = int32_t(effect.dispatch(effGetZovVersion, 0, 0, nullptr, 0.0f));
    // The short answers 0 and 2 are brought to the four-digit scale as 1000 and 2000; others, such
    // as 2400, are kept.
    answer.version = version == 0 ? 1000 : version == 2 ? 2000 : version;
    // Starts out zeroed, so an effect that writes nothing gives an empty vendor.
    char vendor[ANEffect::kTextBuffer] = {};
    effect.dispatch(effGetVendorString, 0, 0, vendor, 0.0f);
    answer.vendor = ANEffect::takeText(vendor, sizeof vendor);
    return answer;
}

std::string AFxScanAnswer::format() const
{
    std::string out;
    // A shell writes only its category, watched folders and contents; the ten integer keys and the
    // vendor of an ordinary answer are left out, and parse tells the two forms apart by that.
    if (shell) {
        out += "Category=" + std::to_string(category) + "\n";
        for (const std::string& folder : watched)
            out += "watch=" + folder + "\n";
        std::vector<int32_t> told;
        for (const auto& [id, name] : contained) {
            out += "shell=" + std::to_string(id) + "\t" + name + "\n";
            // A content listed twice is described once, after its first line.
            if (std::find(told.begin(), told.end(), id) != told.end())
                continue;
            told.push_back(id);
            for (const AFxScanAnswer& content : described) {
                if (content.uniqueId != id)
                    continue;
                out += "described=";
                // Each number ends in a tab and the vendor takes the rest of the line, so a tab
                // within the vendor does no harm.
                for (const IntKey& key : kIntKeys)
                    out += std::to_string(content.*key.field) + "\t";
                out += content.vendor + "\n";
                break;
            }
        }
        return out;
    }
    for (const IntKey& key : kIntKeys)
        out += std::string(key.name) + "=" + std::to_string(this->*key.field) + "\n";
    out += "Vendor=" + vendor + "\n";
    return out;
}

std::string AFxScanAnswer::refusal(double sampleRate) const
{
    // An empty text means that nothing is refused. A shell states no counts of its own, so there
    // is nothing to check.
    if (shell)
        return std::string();
    // The delay is counted in samples, so its limit grows with the rate; the product is formed in
    // 64 bits to leave room for it.
    const int64_t longestDelay = int64_t(sampleRate) * ANEffect::kMaxDelaySeconds;
    const struct {
        const char* what;
        int64_t value;
        int64_t most;
    } claims[] = {
        {"programs", numPrograms, ANEffect::kMaxPrograms},
        {"parameters", numParams, ANEffect::kMaxParams},
        {"samples of initial delay", delay, longestDelay},
    };
    // Only the first claim out of bounds is reported. Negative counts are refused too: -1 programs
    // gives a text beginning "claims -1 programs".
    for (const auto& claim : claims)
        if (claim.value < 0 || claim.value > claim.most)
            return "claims " + std::to_string(claim.value) + " " + claim.what + " (at most " + std::to_string(claim.most) + ")";
    return std::string();
}

bool AFxScanAnswer::parse(const uint8_t* bytes, size_t size, AFxScanAnswer& out)
{
    // The output is reset first and filled along the way, so after a failure it may hold part of
    // an answer and must not be used.
    out = AFxScanAnswer();
    // With a line break required at the very end, the search for the end of a line below cannot
    // fail.
    if (bytes == nullptr || size == 0 || size > kMaxBytes || bytes[size - 1] != '\n')
        return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    bool seen[kIntKeyCount] = {};
    bool vendorSeen = false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Only the first equals sign divides the line, so a value may contain more of them.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || line.find('\0') != std::string_view::npos)
            return false;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "shell") {
            const size_t tab = value.find('\t');
            int32_t id = 0;
            if (tab == std::string_view::npos || !parseInt(value.substr(0, tab), id))
                return false;
            const std::string_view name = value.substr(tab + 1);
            if (name.empty() || name.size() > kMaxShellName || !printable(name))
                return false;
            out.contained.emplace_back(id, std::string(name));
            continue;
        }
        if (key == "described") {
            // The keys of the content listed just before, which it must name.
            AFxScanAnswer content;
            std::string_view rest = value;
            for (const IntKey& k : kIntKeys) {
                const size_t tab = rest.find('\t');
                if (tab == std::string_view::npos || !parseInt(rest.substr(0, tab), content.*k.field))
                    return false;
                rest = rest.substr(tab + 1);
            }
            // The description must follow the line of the content it names, and a second one for
            // the same content straight after is refused.
            if (rest.size() > kMaxVendor || !printable(rest) || out.contained.empty() ||
                out.contained.back().first != content.uniqueId ||
                (!out.described.empty() && out.described.back().uniqueId == content.uniqueId))
                return false;
            content.vendor.assign(rest);
            out.described.push_back(std::move(content));
            continue;
        }
        if (key == "watch") {
            // Only absolute paths are taken, and their length and number are limited.
            if (value.empty() || value[0] != '/' || value.size() > kMaxWatchedPath || !printable(value) ||
                out.watched.size() >= kMaxWatched)
                return false;
            out.watched.emplace_back(value);
            continue;
        }
        if (key == "Vendor") {
            if (vendorSeen || value.size() > kMaxVendor || !printable(value))
                return false;
            vendorSeen = true;
            out.vendor.assign(value);
            continue;
        }
        size_t k = 0;
        while (k < kIntKeyCount && key != kIntKeys[k].name)
            ++k;
        // Unknown keys, repeated keys and values that are not whole numbers all fail, so no field
        // is set twice.
        if (k == kIntKeyCount || seen[k] || !parseInt(value, out.*kIntKeys[k].field))
            return false;
        seen[k] = true;
    }
    // A shell gives its category and contents only; anything else gives every key.
    size_t intKeys = 0;
    for (bool s : seen)
        intKeys += s ? 1 : 0;
    // The category alone, with the shell value and no vendor, marks a shell; contents may be
    // absent.
    if (seen[kCategoryKey] && intKeys == 1 && !vendorSeen && out.category == kPlugCategShell) {
        out.shell = true;
        return true;
    }
    // An ordinary answer needs all ten integer keys and the vendor, and any line that belongs to a
    // shell makes it invalid.
    return intKeys == kIntKeyCount && vendorSeen && out.contained.empty() && out.described.empty() &&
           out.watched.empty();
}

} // namespace lumetra
