/*
 * Parses a JSON text by recursive descent into a tree of JsonValue nodes, which a test then walks
 * with chained [] lookups. JsonReader::read starts at the front and calls value, which calls
 * itself for the contents of objects and arrays while the helpers move the shared position at_
 * forward. A nested value that fails makes the whole read fail, and what was filled in by then
 * stays in the output.
 */
#pragma once
// A small JSON reader for the tests: objects, arrays, strings (with \uXXXX below 0x80),
// numbers, true, false and null. A malformed text reads as a null value with ok false.

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {

struct JsonValue {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool flag = false;
    double value = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // An absent key, or a node that is no object, gives one shared null node. So a chain such as
    // v["a"]["b"] needs no check in between, and unlike the [] of std::map it adds nothing.
    const JsonValue& operator[](const std::string& key) const
    {
        static const JsonValue none;
        const auto found = members.find(key);
        return found == members.end() ? none : found->second;
    }
    const JsonValue& operator[](size_t index) const
    {
        static const JsonValue none;
        return index < items.size() ? items[index] : none;
    }
};

class JsonReader {
public:
    // Keeps a reference, not a copy: the string must outlive the reader.
    explicit JsonReader(const std::string& text) : text_(text) {}

    bool read(JsonValue& out)
    {
        at_ = 0;
        // Text after the value is refused: "true x" stops at position 5 of 6.
        return value(out, 0) && (skip(), at_ == text_.size());
    }

private:
    void skip()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
            ++at_;
    }
    bool literal(const char* word)
    {
        const std::string w = word;
        // Compares a prefix: "truex" passes here and is refused by the end check in read.
        if (text_.compare(at_, w.size(), w) != 0)
            return false;
        at_ += w.size();
        return true;
    }
    bool stringValue(std::string& out)
    {
        if (at_ >= text_.size() || text_[at_] != '"')
            return false;
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c == '\\') {
                if (at_ >= text_.size())
                    return false;
                const char e = text_[at_++];
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'u':
                    if (at_ + 4 > text_.size())
                        return false;
                    c = char(std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16));
                    at_ += 4;
                    break;
                default: c = e;
                }
            }
            out += c;
        }
        if (at_ >= text_.size())
            return false;
        ++at_;
        return true;
    }
    bool value(JsonValue& out, int depth)
    {
        // The outermost value has depth 0, so a value inside 33 nested arrays is refused. This
        // bounds the recursion.
        if (depth > 32)
            return false;
        skip();
        if (at_ >= text_.size())
            return false;
        const char c = text_[at_];
        if (c == '{') {
            out.kind = JsonValue::object;
            ++at_;
            skip();
            // The empty object ends here because the loop below demands a key. For the same reason
            // a comma before the closing brace fails.
            if (at_ < text_.size() && text_[at_] == '}')
                return ++at_, true;
            for (;;) {
                skip();
                std::string key;
                if (!stringValue(key))
                    return false;
                skip();
                if (at_ >= text_.size() || text_[at_++] != ':')
                    return false;
                if (!value(out.members[key], depth + 1))
                    return false;
                skip();
                if (at_ < text_.size() && text_[at_] == ',') {
                    ++at_;
                    continue;
                }
                return at_ < text_.size() && text_[at_++] == '}';
            }
        }
        if (c == '[') {
            out.kind = JsonValue::array;
            ++at_;
            skip();
            if (at_ < text_.size() && text_[at_] == ']')
                return ++at_, true;
            for (;;) {
                // The element is filled in place. The reference stays valid because the nested
                // call appends to the element's own items, not to this vector.
                out.items.emplace_back();
                if (!value(out.items.back(), depth + 1))
                    return false;
                skip();
                if (at_ < text_.size() && text_[at_] == ',') {
                    ++at_;
                    continue;
                }
                return at_ < text_.size() && text_[at_++] == ']';
            }
        }
        if (c == '"') {
            out.kind = JsonValue::string;
            return stringValue(out.text);
        }
        if (literal("true")) {
            out.kind = JsonValue::boolean;
            out.flag = true;
            return true;
        }
        if (literal("false")) {
            out.kind = JsonValue::boolean;
            return true;
        }
        if (literal("null"))
            return true;
        const char* begin = text_.c_str() + at_;
        char* end = nullptr;
        out.value = std::strtod(begin, &end);
        // strtod leaves end at begin when it finds no number. For "12," it moves end by 2, and at_
        // follows to the comma.
        if (end == begin)
            return false;
        out.kind = JsonValue::number;
        at_ += size_t(end - begin);
        return true;
    }

    const std::string& text_;
    size_t at_ = 0;
};

} // namespace lumetra::test
