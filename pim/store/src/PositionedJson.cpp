#include "PositionedJson.h"

#include "ValidJsonReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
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

// Builds the document from the parser's events into a JsonTree, keeps picked values as
// text, records offsets when asked, and refuses what the store cannot keep faithfully.
class Builder {
public:
    Builder(const std::string& text, JsonTree& tree, const PositionedJson::TextPicker& pick,
            const std::string& elementsOf, const PositionedJson::ElementReader& readElement, bool notePlaces,
            std::map<std::string, std::size_t>& offsets, std::map<std::string, std::string>& texts,
            const std::size_t& consumed)
        : m_text(text), m_tree(tree), m_pick(pick), m_elementsOf(elementsOf), m_readElement(readElement),
          m_notePlaces(notePlaces), m_offsets(offsets), m_texts(texts), m_consumed(consumed) {
        m_tree.SetSource(text);
    }

    // Inside a value kept as text nothing is built, not even the scalar.
    bool null() {
        return Done(Scalar(JsonTree::Kind::null, false, [](std::size_t) {}));
    }
    bool boolean(bool value) {
        return Done(Scalar(JsonTree::Kind::boolean, false, [&](std::size_t node) { m_tree.SetBoolean(node, value); }));
    }
    bool number_integer(json::number_integer_t value) {
        return Done(Scalar(JsonTree::Kind::integer, true, [&](std::size_t node) { m_tree.SetInteger(node, value); }));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return Done(
            Scalar(JsonTree::Kind::unsignedInteger, true, [&](std::size_t node) { m_tree.SetUnsigned(node, value); }));
    }
    bool number_float(json::number_float_t value, const std::string&) {
        return Done(Scalar(JsonTree::Kind::floating, true, [&](std::size_t node) { m_tree.SetFloating(node, value); }));
    }
    // The library's parser hands its own buffer; the quick reader a view, of the text when
    // it can.
    bool string(std::string& value) { return string(std::string_view(value)); }
    bool string(std::string_view value) {
        return Done(Scalar(JsonTree::Kind::text, false, [&](std::size_t node) { m_tree.SetText(node, value); }));
    }
    bool binary(json::binary_t&) { return Fail("binary value"); }

    bool start_object(std::size_t) { return Done(Open(JsonTree::Kind::object)); }
    bool start_array(std::size_t) { return Done(Open(JsonTree::Kind::array)); }
    bool end_object() { return Done(Close()); }
    bool end_array() { return Done(Close()); }

    bool key(std::string& name) { return key(std::string_view(name)); }
    bool key(std::string_view name) {
        Level& top = m_levels.back();
        // The library would silently keep only the last of two equal names.
        if (!(top.node == JsonTree::npos ? top.keys.Insert(std::string(name)) : NewMember(top, name)))
            return Fail("the member \"" + std::string(name) + "\" appears twice");
        // A name in the text stays valid; the library's buffer is the next token's.
        if (InText(name)) {
            m_name = name;
        } else {
            m_key.assign(name.data(), name.size());
            m_name = m_key;
        }
        if (m_notePlaces && top.node != JsonTree::npos) m_offsets[NextPointer()] = TokenStart();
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
    // The member names of an object, to find one given twice. Objects have few members:
    // they are looked through in a list until there are so many that a set is quicker.
    static const std::size_t kFewKeys = 16;
    class KeySet {
    public:
        bool Insert(const std::string& name) {
            if (m_many.empty()) {
                if (std::find(m_few.begin(), m_few.end(), name) != m_few.end()) return false;
                if (m_few.size() < kFewKeys) {
                    m_few.push_back(name);
                    return true;
                }
                m_many.insert(m_few.begin(), m_few.end());
                m_few.clear();
            }
            return m_many.insert(name).second;
        }

    private:
        std::vector<std::string> m_few;
        std::set<std::string> m_many;
    };

    // A container being read. Inside a value kept as text nothing is built: node is npos,
    // and keys holds the member names only to find one given twice.
    struct Level {
        std::size_t node;
        std::size_t pathEnd;  // the length of this container's pointer in m_path
        std::size_t textStart = std::string::npos;  // where the value kept as text began
        std::size_t index = 0;  // the next element, in an array
        KeySet keys;  // inside a value kept as text, or the names of a built object with many
    };

    // A name the built object does not have yet: its members are looked through while they
    // are few, a set of them is made once they are many.
    bool NewMember(Level& top, std::string_view name) {
        const JsonTree::Value object = m_tree.At(top.node);
        if (object.Size() < kFewKeys) return !object.Find(name);
        if (object.Size() == kFewKeys)
            for (JsonTree::Value member = object.First(); member; member = member.Next())
                top.keys.Insert(std::string(member.Name()));
        return top.keys.Insert(std::string(name));
    }

    bool InText(std::string_view part) const {
        const auto at = reinterpret_cast<std::uintptr_t>(part.data());
        const auto begin = reinterpret_cast<std::uintptr_t>(m_text.data());
        return at >= begin && at - begin < m_text.size();
    }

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

    bool InsideText() const { return !m_levels.empty() && m_levels.back().node == JsonTree::npos; }
    bool InArray() const { return !m_levels.empty() && !InsideText() && m_tree.At(m_levels.back().node).IsArray(); }

    // Where the next value goes: its JSON pointer, built in one buffer that every value
    // reuses, so that it takes no memory of its own; only for what needs it (a container,
    // a value kept as text, a place noted).
    const std::string& NextPointer() {
        m_pointer.assign(m_path);
        if (m_levels.empty()) return m_pointer;
        m_pointer += '/';
        if (InArray()) AppendNumber(m_pointer, m_levels.back().index);
        else AppendPointerToken(m_pointer, m_name);
        return m_pointer;
    }

    // Notes where an element of an array begins, when places are noted (members are noted
    // at their names).
    void NotePlace() {
        if (m_notePlaces && InArray()) m_offsets[NextPointer()] = TokenStart();
    }

    static void AppendNumber(std::string& text, std::size_t number) {
        char digits[24];
        char* first = digits + sizeof digits;
        do {
            *--first = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        text.append(first, digits + sizeof digits);
    }

    // A node for the next value, named by the member being read in an object.
    std::size_t Put(JsonTree::Kind kind) {
        if (m_levels.empty()) {
            m_tree.Clear();
            return m_tree.Add(JsonTree::npos, kind, std::string_view());
        }
        Level& top = m_levels.back();
        if (!InArray()) return m_tree.Add(top.node, kind, m_name);
        ++top.index;
        return m_tree.Add(top.node, kind, std::string_view());
    }

    // An element of the array whose elements are read one by one: handed over, then let go.
    void Complete(std::size_t node) {
        if (!m_readElement || m_levels.empty() || m_levels.back().node == JsonTree::npos || !InArray()) return;
        const Level& parent = m_levels.back();
        if (parent.pathEnd != m_elementsOf.size() || m_path.compare(0, parent.pathEnd, m_elementsOf) != 0) return;
        m_pointer.assign(m_elementsOf);
        m_pointer += '/';
        AppendNumber(m_pointer, parent.index - 1);
        m_readElement(m_pointer, m_tree.At(node));
        m_tree.DropLastChild(parent.node);
    }

    // Whether the member about to be read is kept as text.
    bool Picked() const {
        return m_pick && !m_levels.empty() && !InArray() &&
               m_pick(m_path, m_name, static_cast<int>(m_levels.size()));
    }

    template <class Set>
    bool Scalar(JsonTree::Kind kind, bool number, Set set) {
        if (InsideText()) return true;
        NotePlace();
        if (Picked()) {
            std::size_t start = TokenStart();
            m_texts[NextPointer()] = m_text.substr(start, ValueEnd(start, number) - start);
            Put(JsonTree::Kind::null);
        } else {
            const std::size_t node = Put(kind);
            set(node);
            Complete(node);
        }
        return true;
    }

    bool Open(JsonTree::Kind kind) {
        // Deeper documents would strain the recursive copy and write of the library.
        if (m_levels.size() >= static_cast<std::size_t>(PositionedJson::maxDepth))
            return Fail("nested more than " + std::to_string(PositionedJson::maxDepth) + " levels deep");
        if (InsideText()) {
            m_levels.push_back(Level{JsonTree::npos, m_path.size(), std::string::npos, 0, {}});
            return true;
        }
        NotePlace();
        const bool picked = Picked();
        NextPointer();
        const std::size_t node = Put(picked ? JsonTree::Kind::null : kind);
        m_path.assign(m_pointer);
        m_levels.push_back(Level{picked ? JsonTree::npos : node, m_path.size(),
                                 picked ? TokenStart() : std::string::npos, 0, {}});
        return true;
    }

    bool Close() {
        Level top = std::move(m_levels.back());
        m_levels.pop_back();
        // m_path is still the closed container's pointer.
        if (top.textStart != std::string::npos)
            m_texts[m_path] = m_text.substr(top.textStart, m_consumed - top.textStart);
        if (top.node != JsonTree::npos) Complete(top.node);
        m_path.resize(m_levels.empty() ? 0 : m_levels.back().pathEnd);
        return true;
    }

    const std::string& m_text;
    JsonTree& m_tree;
    const PositionedJson::TextPicker& m_pick;
    const std::string& m_elementsOf;
    const PositionedJson::ElementReader& m_readElement;
    bool m_notePlaces;
    std::map<std::string, std::size_t>& m_offsets;
    std::map<std::string, std::string>& m_texts;
    const std::size_t& m_consumed;
    std::vector<Level> m_levels;
    std::string m_path;     // the pointer of the innermost container
    std::string m_pointer;  // NextPointer's
    std::string m_key;      // the member's name, when the parser's buffer holds it
    std::string_view m_name;  // the member being read, in the text or in m_key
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

void AppendPointerToken(std::string& pointer, std::string_view key) {
    std::size_t from = 0;
    for (std::size_t at = 0; at < key.size(); ++at) {
        if (key[at] != '~' && key[at] != '/') continue;
        pointer.append(key, from, at - from);
        pointer += key[at] == '~' ? "~0" : "~1";
        from = at + 1;
    }
    pointer.append(key, from, std::string::npos);
}

std::string PointerToken(std::string_view key) {
    std::string token;
    AppendPointerToken(token, key);
    return token;
}

bool PositionedJson::Parse(const std::string& text, std::string& detail, std::size_t& errorOffset) {
    m_tree.Clear();
    m_offsets.clear();
    m_texts.clear();
    std::size_t consumed = 0;
    // Valid text, as a store nearly always is, is read quickly; what the quick reader
    // does not take is read again by the library, which takes it or says what is wrong.
    if (!m_notePlaces) {
        Builder builder(text, m_tree, m_pick, m_elementsOf, m_readElement, false, m_offsets, m_texts, consumed);
        ValidJsonReader<Builder> reader(text, consumed, builder);
        if (reader.Read()) return true;
        m_tree.Clear();
        m_texts.clear();
        if (m_restart) m_restart();
        consumed = 0;
    }
    Builder builder(text, m_tree, m_pick, m_elementsOf, m_readElement, m_notePlaces, m_offsets, m_texts, consumed);
    const char* begin = text.data();
    TrackingIterator first(begin, begin, &consumed);
    TrackingIterator last(begin + text.size(), begin, &consumed);
    if (json::sax_parse(first, last, &builder)) return true;
    detail = builder.Detail().empty() ? std::string("not valid JSON") : builder.Detail();
    errorOffset = builder.ErrorOffset();
    m_tree.Clear();
    m_offsets.clear();
    m_texts.clear();
    return false;
}

std::size_t PositionedJson::OffsetOf(const std::string& pointer) const {
    auto found = m_offsets.find(pointer);
    return found == m_offsets.end() ? 0 : found->second;
}

std::string PositionedJson::TakeText(const std::string& pointer) {
    auto found = m_texts.find(pointer);
    if (found == m_texts.end()) return std::string();
    std::string text = std::move(found->second);
    m_texts.erase(found);
    return text;
}

}  // namespace detail
}  // namespace pim
