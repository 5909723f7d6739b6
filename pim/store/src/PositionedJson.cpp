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
template <typename Place>
class Builder {
public:
    Builder(const std::string& text, json& root, std::map<std::string, Place>& places, const std::size_t& consumed)
        : m_text(text), m_root(root), m_places(places), m_consumed(consumed) {}

    bool null() { return Done(Scalar(nullptr, false)); }
    bool boolean(bool value) { return Done(Scalar(value, false)); }
    bool number_integer(json::number_integer_t value) { return Done(Scalar(value, true)); }
    bool number_unsigned(json::number_unsigned_t value) { return Done(Scalar(value, true)); }
    bool number_float(json::number_float_t value, const std::string&) { return Done(Scalar(value, true)); }
    bool string(std::string& value) { return Done(Scalar(std::move(value), false)); }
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
        m_places[top.pointer + "/" + PointerToken(top.key)].start = TokenStart();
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
        while (at < m_text.size() && std::strchr(" \t\r\n,:", m_text[at]) && m_text[at] != '\0') ++at;
        return at;
    }

    // Where the value just read ends: a number without the character read after it.
    std::size_t ValueEnd(std::size_t start, bool number) const {
        std::size_t end = m_consumed;
        if (number)
            while (end > start && !std::strchr("0123456789+-.eE", m_text[end - 1])) --end;
        return end;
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

    // Puts a value where the parser is and returns it with its JSON pointer; notes where
    // the value starts.
    json* Put(json&& value, std::string& pointer) {
        if (m_levels.empty()) {
            m_root = std::move(value);
            pointer.clear();
            m_places[pointer].valueStart = TokenStart();
            return &m_root;
        }
        Level& top = m_levels.back();
        if (top.container->is_array()) {
            pointer = top.pointer + "/" + std::to_string(top.index++);
            Place& place = m_places[pointer];
            place.start = place.valueStart = TokenStart();
            top.container->push_back(std::move(value));
            return &top.container->back();
        }
        pointer = top.pointer + "/" + PointerToken(top.key);
        m_places[pointer].valueStart = TokenStart();
        json& member = (*top.container)[top.key];
        member = std::move(value);
        return &member;
    }

    bool Scalar(json&& value, bool number) {
        std::string pointer;
        Put(std::move(value), pointer);
        Place& place = m_places[pointer];
        place.valueEnd = ValueEnd(place.valueStart, number);
        return true;
    }

    bool Open(json&& container) {
        // Deeper documents would strain the recursive copy and write of the library.
        if (m_levels.size() >= static_cast<std::size_t>(PositionedJson::maxDepth))
            return Fail("nested more than " + std::to_string(PositionedJson::maxDepth) + " levels deep");
        std::string pointer;
        json* placed = Put(std::move(container), pointer);
        m_levels.push_back(Level{placed, std::move(pointer), std::string(), 0});
        return true;
    }

    bool Close() {
        m_places[m_levels.back().pointer].valueEnd = m_consumed;
        m_levels.pop_back();
        return true;
    }

    const std::string& m_text;
    json& m_root;
    std::map<std::string, Place>& m_places;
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
    m_text = &text;
    m_root = json();
    m_places.clear();
    std::size_t consumed = 0;
    Builder<Place> builder(text, m_root, m_places, consumed);
    const char* begin = text.data();
    TrackingIterator first(begin, begin, &consumed);
    TrackingIterator last(begin + text.size(), begin, &consumed);
    if (json::sax_parse(first, last, &builder)) return true;
    detail = builder.Detail().empty() ? std::string("not valid JSON") : builder.Detail();
    errorOffset = builder.ErrorOffset();
    m_root = json();
    m_places.clear();
    return false;
}

std::size_t PositionedJson::OffsetOf(const std::string& pointer) const {
    auto found = m_places.find(pointer);
    return found == m_places.end() ? 0 : found->second.start;
}

std::string PositionedJson::TextOf(const std::string& pointer) const {
    auto found = m_places.find(pointer);
    if (!m_text || found == m_places.end() || found->second.valueEnd <= found->second.valueStart) return std::string();
    return m_text->substr(found->second.valueStart, found->second.valueEnd - found->second.valueStart);
}

}  // namespace detail
}  // namespace pim
