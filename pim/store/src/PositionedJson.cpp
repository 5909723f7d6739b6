#include "PositionedJson.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace pim {
namespace detail {

namespace {

using json = nlohmann::json;

// Walks the text for the parser and notes how far it has read, which is how the
// builder below learns where each value ends.
class TrackingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator(const char* at, const char* begin, std::size_t* consumed)
        : m_at(at), m_begin(begin), m_consumed(consumed) {}

    reference operator*() const {
        *m_consumed = static_cast<std::size_t>(m_at - m_begin) + 1;
        return *m_at;
    }
    TrackingIterator& operator++() {
        ++m_at;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++m_at;
        return before;
    }
    bool operator==(const TrackingIterator& other) const { return m_at == other.m_at; }
    bool operator!=(const TrackingIterator& other) const { return m_at != other.m_at; }

private:
    const char* m_at;
    const char* m_begin;
    std::size_t* m_consumed;
};

// The library's message without its "[json.exception...] parse error at ...: " prefix;
// the position is reported separately.
std::string ParserDetail(const char* what) {
    std::string text = what;
    std::size_t bracket = text.find("] ");
    if (text.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos) text.erase(0, bracket + 2);
    std::size_t colon = text.rfind("parse error", 0) == 0 ? text.find(": ") : std::string::npos;
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

// Builds the document from the parser's events, like the library's own builder, but
// also records offsets and refuses what the store cannot keep faithfully.
class Builder {
public:
    Builder(const std::string& text, json& root, std::map<std::string, std::size_t>& offsets,
            const std::size_t& consumed)
        : m_text(text), m_root(root), m_offsets(offsets), m_consumed(consumed) {}

    bool null() { return Done(Scalar(nullptr)); }
    bool boolean(bool value) { return Done(Scalar(value)); }
    bool number_integer(json::number_integer_t value) { return Done(Scalar(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return Done(Scalar(value)); }
    bool number_float(json::number_float_t value, const std::string&) { return Done(Scalar(value)); }
    bool string(std::string& value) { return Done(Scalar(std::move(value))); }
    bool binary(json::binary_t&) { return Fail("binary value"); }

    bool start_object(std::size_t) { return Done(Open(json::object())); }
    bool start_array(std::size_t) { return Done(Open(json::array())); }
    bool end_object() { return Done(Close()); }
    bool end_array() { return Done(Close()); }

    bool key(std::string& name) {
        Level& top = m_levels.back();
        // The library would silently keep only the last of two equal names.
        if (top.container->contains(name)) return Fail("the member \"" + name + "\" appears twice");
        top.key = std::move(name);
        m_offsets[top.pointer + "/" + PointerToken(top.key)] = TokenStart();
        return Done(true);
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        m_errorOffset = position > 0 ? position - 1 : 0;
        m_detail = ParserDetail(error.what());
        return false;
    }

    const std::string& Detail() const { return m_detail; }
    std::size_t ErrorOffset() const { return m_errorOffset; }

private:
    struct Level {
        json* container;
        std::string pointer;
        std::string key;         // the member being read, in an object
        std::size_t index = 0;   // the next element, in an array
    };

    // The parser calls back once it has read a token, and after a number one character
    // more; so a token starts at the first character after the previous one that is
    // neither white space nor a separator.
    std::size_t TokenStart() const {
        std::size_t at = m_previousEnd;
        while (at < m_text.size() && std::strchr(" \t\r\n,", m_text[at]) && m_text[at] != '\0') ++at;
        return at;
    }

    bool Done(bool result) {
        m_previousEnd = m_consumed;
        return result;
    }

    bool Fail(std::string detail) {
        m_detail = std::move(detail);
        m_errorOffset = m_consumed > 0 ? m_consumed - 1 : 0;
        return false;
    }

    // Puts a value where the parser is and returns it with its JSON pointer.
    json* Place(json&& value, std::string& pointer) {
        if (m_levels.empty()) {
            m_root = std::move(value);
            pointer.clear();
            return &m_root;
        }
        Level& top = m_levels.back();
        if (top.container->is_array()) {
            pointer = top.pointer + "/" + std::to_string(top.index++);
            m_offsets[pointer] = TokenStart();
            top.container->push_back(std::move(value));
            return &top.container->back();
        }
        pointer = top.pointer + "/" + PointerToken(top.key);
        json& member = (*top.container)[top.key];
        member = std::move(value);
        return &member;
    }

    bool Scalar(json&& value) {
        std::string pointer;
        Place(std::move(value), pointer);
        return true;
    }

    bool Open(json&& container) {
        // Deeper documents would strain the recursive copy and write of the library.
        if (m_levels.size() >= static_cast<std::size_t>(PositionedJson::maxDepth))
            return Fail("nested more than " + std::to_string(PositionedJson::maxDepth) + " levels deep");
        std::string pointer;
        json* placed = Place(std::move(container), pointer);
        m_levels.push_back(Level{placed, std::move(pointer), std::string(), 0});
        return true;
    }

    bool Close() {
        m_levels.pop_back();
        return true;
    }

    const std::string& m_text;
    json& m_root;
    std::map<std::string, std::size_t>& m_offsets;
    const std::size_t& m_consumed;
    std::vector<Level> m_levels;
    std::size_t m_previousEnd = 0;
    std::string m_detail;
    std::size_t m_errorOffset = 0;
};

}  // namespace

TextPosition PositionAt(const std::string& text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    TextPosition position;
    // A byte-order mark, as some editors write it, is no column of the first line.
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 && offset >= 3 ? 3 : 0;
    for (std::size_t i = start; i < offset; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++position.line;
            position.column = 1;
        } else if ((byte & 0xC0) != 0x80) {  // not a UTF-8 continuation byte
            ++position.column;
        }
    }
    return position;
}

std::string PointerToken(const std::string& key) {
    std::string token;
    for (char c : key) {
        if (c == '~')
            token += "~0";
        else if (c == '/')
            token += "~1";
        else
            token += c;
    }
    return token;
}

bool PositionedJson::Parse(const std::string& text, std::string& detail, std::size_t& errorOffset) {
    m_root = json();
    m_offsets.clear();
    std::size_t consumed = 0;
    Builder builder(text, m_root, m_offsets, consumed);
    const char* begin = text.data();
    TrackingIterator first(begin, begin, &consumed);
    TrackingIterator last(begin + text.size(), begin, &consumed);
    if (json::sax_parse(first, last, &builder)) return true;
    detail = builder.Detail().empty() ? std::string("not valid JSON") : builder.Detail();
    errorOffset = builder.ErrorOffset();
    m_root = json();
    m_offsets.clear();
    return false;
}

std::size_t PositionedJson::OffsetOf(const std::string& pointer) const {
    auto found = m_offsets.find(pointer);
    return found == m_offsets.end() ? 0 : found->second;
}

}  // namespace detail
}  // namespace pim
