/*
 * Extracts from a PDF what a test can assert on, and compares rendered pages by their dark pixels.
 * The reader works on the file as text: objectsOf gathers the objects by pattern, without the
 * cross-reference table, and readPdfPages walks the page tree from the catalogue through the
 * references in their dictionaries. Each page ends up with its decoded content, in which
 * PdfPage::count looks for operators, and with figures on its pictures. Independently of that,
 * renderPdfArea has pdftoppm draw part of a page into a map, and compareInk matches two maps while
 * allowing small shifts.
 */
#include "platform/ui/testsupport/PdfPages.h"

#include "platform/raster/Png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>

namespace lumetra::testing {

namespace {

// The bytes that may stand next to an operator in page content; PdfPage::count uses them to tell a
// whole token from letters within a longer one.
bool isDelimiter(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '[' || c == ']' || c == '(' || c == ')' || c == '<' || c == '>' || c == '/'; }

// Gives the whole decompressed data or nothing: output from a damaged or truncated stream is
// dropped, not returned in part.
std::optional<std::string> inflate(const std::string& data)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    char buffer[65536];
    int status = Z_OK;
    // Each round empties up to 64 KB, so 100000 bytes arrive as 65536 and then 34464. Input that
    // runs out early makes zlib report a lack of progress, which is not Z_OK and so ends the loop.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = ::inflate(&z, Z_NO_FLUSH);
        // Appended before the status is examined, because the call that reports the end of the
        // stream can also deliver the last bytes.
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// One object's body, cut out as text. An object without a stream keeps everything up to "endobj"
// in dictionary, even if it is an array or a number.
struct Object {
    std::string dictionary; // up to "stream" or "endobj"
    std::string stream;     // raw
};

// Every "N 0 obj" of the file by number.
std::map<int, Object> objectsOf(const std::string& bytes)
{
    std::map<int, Object> objects;
    static const std::regex start(R"((\d+) 0 obj)");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), start); it != std::sregex_iterator(); ++it) {
        const size_t at = size_t(it->position()) + size_t(it->length());
        const size_t end = bytes.find("endobj", at);
        if (end == std::string::npos)
            continue;
        Object o;
        const size_t stream = bytes.find("stream", at);
        // A "stream" found beyond this object's "endobj" belongs to a later object, so this one
        // has none.
        if (stream != std::string::npos && stream < end) {
            o.dictionary = bytes.substr(at, stream - at);
            // Steps over the six letters of the keyword and then its line end, either CR LF or LF
            // alone; a leftover byte there would spoil the decompression.
            size_t data = stream + 6;
            if (data < bytes.size() && bytes[data] == '\r')
                ++data;
            if (data < bytes.size() && bytes[data] == '\n')
                ++data;
            // Searched backwards from "endobj", so the dictionary's /Length isn't needed. The
            // check against data rejects an "endstream" of an earlier object. A line end before
            // the keyword stays in the stream, and zlib ignores it since it stops at the end of
            // its own data.
            const size_t stop = bytes.rfind("endstream", end);
            if (stop != std::string::npos && stop >= data)
                o.stream = bytes.substr(data, stop - data);
        } else {
            o.dictionary = bytes.substr(at, end - at);
        }
        // A number that occurs twice keeps the later body, as when an update has been appended to
        // the file.
        objects[std::stoi((*it)[1].str())] = std::move(o);
    }
    return objects;
}

// Object numbers referred to by the first occurrence of the key: "/Kids [3 0 R 4 0 R]" gives 3 and
// 4, "/Contents 5 0 R" gives 5. An absent key or a value that isn't a reference gives an empty
// list.
std::vector<int> referencesAfter(const std::string& dictionary, const std::string& key)
{
    std::vector<int> found;
    const size_t at = dictionary.find(key);
    if (at == std::string::npos)
        return found;
    size_t from = at + key.size();
    while (from < dictionary.size() && dictionary[from] == ' ')
        ++from;
    static const std::regex reference(R"((\d+) 0 R)");
    std::smatch m;
    if (from < dictionary.size() && dictionary[from] == '[') {
        const size_t close = dictionary.find(']', from);
        const std::string list = dictionary.substr(from, close - from);
        for (auto it = std::sregex_iterator(list.begin(), list.end(), reference); it != std::sregex_iterator(); ++it)
            found.push_back(std::stoi((*it)[1].str()));
    } else {
        const std::string rest = dictionary.substr(from);
        // The reference has to start right at the value. Without the position check, "/Resources
        // << /Font 7 0 R >>" would yield 7, an object that merely appears inside the value.
        if (std::regex_search(rest, m, reference) && m.position() == 0)
            found.push_back(std::stoi(m[1].str()));
    }
    return found;
}

// The objects an /XObject dictionary names.
std::vector<int> xobjectsOf(const std::string& dictionary)
{
    std::vector<int> found;
    const size_t at = dictionary.find("/XObject");
    if (at == std::string::npos)
        return found;
    const size_t open = dictionary.find("<<", at);
    // The first ">>" closes the list, as its entries are plain references: "<< /Im1 8 0 R /Fm2 9 0
    // R >>" gives 8 and 9. If open wasn't found, this search fails too, so both can be checked
    // together afterwards.
    const size_t close = dictionary.find(">>", open);
    if (open == std::string::npos || close == std::string::npos)
        return found;
    const std::string list = dictionary.substr(open, close - open);
    static const std::regex reference(R"((\d+) 0 R)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), reference); it != std::sregex_iterator(); ++it)
        found.push_back(std::stoi((*it)[1].str()));
    return found;
}

// Data without /FlateDecode is returned as stored; data that fails to decompress becomes an empty
// string, so a page is still read without it.
std::string streamOf(const Object& o)
{
    if (o.dictionary.find("/FlateDecode") == std::string::npos)
        return o.stream;
    return inflate(o.stream).value_or(std::string());
}

bool isInk(const raster::PixelMap& map, int x, int y)
{
    const raster::Rgb c = map.color(x, y);
    // Ink means a mean brightness below 128 over the three channels. A channel sum of 255, as for
    // pure red, is ink; 510, as for pure yellow, is not.
    return (int(c.red >> 8) + int(c.green >> 8) + int(c.blue >> 8)) < 3 * 128;
}

} // namespace

int32_t PdfPage::count(const std::string& op) const
{
    int32_t n = 0;
    for (size_t at = content.find(op); at != std::string::npos; at = content.find(op, at + 1)) {
        // Both neighbours must be delimiters or the ends of the content: "re" is counted in "0 0 5
        // 5 re" but not in "are".
        const bool before = at == 0 || isDelimiter(content[at - 1]);
        const size_t after = at + op.size();
        if (before && (after >= content.size() || isDelimiter(content[after])))
            ++n;
    }
    return n;
}

std::optional<std::vector<PdfPage>> readPdfPages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Content from a file that couldn't be opened is empty, so it is turned away here as well.
    if (bytes.rfind("%PDF-", 0) != 0)
        return std::nullopt;
    const std::map<int, Object> objects = objectsOf(bytes);
    // The page tree in order, from the catalogue's /Pages.
    int root = -1;
    for (const auto& entry : objects)
        if (entry.second.dictionary.find("/Type /Catalog") != std::string::npos) {
            const std::vector<int> tree = referencesAfter(entry.second.dictionary, "/Pages");
            root = tree.empty() ? -1 : tree[0];
        }
    if (root < 0)
        return std::nullopt;
    std::vector<PdfPage> pages;
    std::function<bool(int, int)> walk = [&](int number, int depth) {
        const auto it = objects.find(number);
        // The depth limit ends the recursion when a node is its own descendant. A false result
        // passes up through every level, and the whole read then returns nothing instead of a
        // partial list of pages.
        if (it == objects.end() || depth > 32)
            return false;
        const Object& node = it->second;
        if (node.dictionary.find("/Type /Pages") != std::string::npos) {
            for (int kid : referencesAfter(node.dictionary, "/Kids"))
                if (!walk(kid, depth + 1))
                    return false;
            return true;
        }
        PdfPage page;
        for (int content : referencesAfter(node.dictionary, "/Contents")) {
            const auto c = objects.find(content);
            if (c == objects.end())
                return false;
            page.content += streamOf(c->second);
            // The line break keeps tokens of adjoining streams apart; "q" followed by "BT" would
            // otherwise read as "qBT".
            page.content += '\n';
        }
        // The page's resources (which may be an object of their own): the streams of its forms
        // join its content, its pictures are counted.
        std::string resources = node.dictionary;
        // With resources written inline, referencesAfter finds nothing and the page's own
        // dictionary is searched instead.
        if (const std::vector<int> r = referencesAfter(node.dictionary, "/Resources"); !r.empty() && objects.count(r[0]))
            resources = objects.at(r[0]).dictionary;
        // Pictures are counted by their entries in the resources, not by how often they are drawn.
        // An entry whose object is absent is skipped, whereas an absent content stream fails the
        // read.
        for (int number : xobjectsOf(resources)) {
            const auto o = objects.find(number);
            if (o == objects.end())
                continue;
            if (o->second.dictionary.find("/Subtype /Image") != std::string::npos) {
                ++page.pictures;
                static const std::regex width(R"(/Width (\d+))");
                std::smatch m;
                if (std::regex_search(o->second.dictionary, m, width))
                    page.largestPicture = std::max(page.largestPicture, int32_t(std::stoi(m[1].str())));
            } else if (o->second.dictionary.find("/Subtype /Form") != std::string::npos) {
                // A form's stream is added once, behind the page's own content, wherever the page
                // draws it. The text therefore suits counting operators but doesn't give the
                // painting order.
                page.content += streamOf(o->second);
                page.content += '\n';
                // A form's own pictures.
                for (int inner : xobjectsOf(o->second.dictionary)) {
                    const auto p = objects.find(inner);
                    if (p != objects.end() && p->second.dictionary.find("/Subtype /Image") != std::string::npos) {
                        ++page.pictures;
                        static const std::regex width(R"(/Width (\d+))");
                        std::smatch m;
                        if (std::regex_search(p->second.dictionary, m, width))
                            page.largestPicture = std::max(page.largestPicture, int32_t(std::stoi(m[1].str())));
                    }
                }
            }
        }
        pages.push_back(std::move(page));
        return true;
    };
    if (!walk(root, 0))
        return std::nullopt;
    return pages;
}

InkComparison compareInk(const raster::PixelMap& a, const raster::PixelMap& b, int reach)
{
    InkComparison result;
    if (a.width() != b.width() || a.height() != b.height()) {
        // Maps of different sizes are not matched at all. Every pixel of both counts as unmatched,
        // so 10 x 10 against 10 x 12 gives 220, and the ink totals and the box keep their
        // defaults.
        result.unmatched = int64_t(a.width()) * a.height() + int64_t(b.width()) * b.height();
        return result;
    }
    const int w = a.width(), h = a.height();
    // Ink is worked out once per pixel, since near looks at the same pixels again and again.
    std::vector<uint8_t> inkA(size_t(w) * h), inkB(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            inkA[size_t(y) * w + x] = isInk(a, x, y);
            inkB[size_t(y) * w + x] = isInk(b, x, y);
        }
    // Looks for ink in the square of reach pixels around the position: a reach of 1 covers 9
    // pixels, a reach of 0 just the pixel itself.
    auto near = [&](const std::vector<uint8_t>& ink, int x, int y) {
        if (ink[size_t(y) * w + x])
            return true;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int u = x + dx, v = y + dy;
                // The range checks on u keep a search at the left or right edge from running into
                // the neighbouring row of the flat array.
                if (u >= 0 && v >= 0 && u < w && v < h && ink[size_t(v) * w + u])
                    return true;
            }
        return false;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            result.inkA += inkA[i];
            result.inkB += inkB[i];
            // Checked in both directions, so ink missing from either map is noticed. With a reach
            // of 1, a dot at x = 5 in one map matches a dot at 6 in the other; against a dot at 7
            // neither matches, and two pixels are counted.
            if ((inkA[i] && !near(inkB, x, y)) || (inkB[i] && !near(inkA, x, y))) {
                // The first unmatched pixel sets all four sides, so the defaults don't enter the
                // minimum and maximum. The sides are inclusive: a single pixel has left equal to
                // right.
                if (result.unmatched++ == 0) {
                    result.left = result.right = x;
                    result.top = result.bottom = y;
                }
                result.left = std::min(result.left, x);
                result.right = std::max(result.right, x);
                result.top = std::min(result.top, y);
                result.bottom = std::max(result.bottom, y);
            }
        }
    return result;
}

// Pages are numbered from 1, and the area is given in pixels at the requested dpi, so one inch at
// 150 dpi is 150 wide. Returns nothing if pdftoppm is not installed or fails.
std::optional<raster::PixelMap> renderPdfArea(const std::string& pdf, int page, int dpi, int x, int y, int width,
                                              int height, const std::string& prefix)
{
    const std::string p = std::to_string(page);
    const std::string command = "pdftoppm -png -singlefile -r " + std::to_string(dpi) + " -f " + p +
                                " -l " + p + " -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " +
                                std::to_string(width) + " -H " + std::to_string(height) + " '" + pdf + "' '" + prefix +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    // Because of -singlefile the tool adds no page number to the prefix, which makes this the name
    // it wrote.
    return raster::readPngFile(prefix + ".png");
}

} // namespace lumetra::testing
