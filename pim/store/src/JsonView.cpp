#include "pim/store/JsonView.h"

#include "JsonTree.h"
#include "ValidJsonReader.h"

#include <cstdint>
#include <vector>

namespace pim {

namespace {

using detail::JsonTree;
using Kind = JsonTree::Kind;

// Builds the tree from the quick reader's calls: each value the last child of the
// container open around it, named by the member being read in an object.
class Builder {
public:
    explicit Builder(JsonTree& tree) : m_tree(tree) {}

    void Restart(const std::string& text) {
        m_text = text;
        m_open.clear();
    }

    bool null() { return Put(Kind::null) != JsonTree::npos; }
    bool boolean(bool value) {
        const std::size_t node = Put(Kind::boolean);
        m_tree.SetBoolean(node, value);
        return true;
    }
    bool number_integer(long long value) {
        const std::size_t node = Put(Kind::integer);
        m_tree.SetInteger(node, value);
        return true;
    }
    bool number_unsigned(unsigned long long value) {
        const std::size_t node = Put(Kind::unsignedInteger);
        m_tree.SetUnsigned(node, value);
        return true;
    }
    bool number_float(double value, const std::string&) {
        const std::size_t node = Put(Kind::floating);
        m_tree.SetFloating(node, value);
        return true;
    }
    bool string(std::string_view value) {
        const std::size_t node = Put(Kind::text);
        m_tree.SetText(node, value);
        return true;
    }
    bool start_object(std::size_t) {
        m_open.push_back(Put(Kind::object));
        return true;
    }
    bool start_array(std::size_t) {
        m_open.push_back(Put(Kind::array));
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string_view name) {
        // A name with escapes lies in the reader's buffer, which the value's text reuses.
        if (InText(name)) {
            m_name = name;
        } else {
            m_key.assign(name.data(), name.size());
            m_name = m_key;
        }
        return true;
    }

private:
    std::size_t Put(Kind kind) {
        const std::size_t parent = m_open.empty() ? JsonTree::npos : m_open.back();
        const bool named = parent != JsonTree::npos && m_tree.At(parent).IsObject();
        return m_tree.Add(parent, kind, named ? m_name : std::string_view());
    }
    bool Close() {
        m_open.pop_back();
        return true;
    }
    bool InText(std::string_view part) const {
        const auto at = reinterpret_cast<std::uintptr_t>(part.data());
        const auto begin = reinterpret_cast<std::uintptr_t>(m_text.data());
        return at >= begin && at - begin < m_text.size();
    }

    std::string_view m_text;
    JsonTree& m_tree;
    std::vector<std::size_t> m_open;  // the containers open, innermost last
    std::string m_key;
    std::string_view m_name;  // the member being read, in the text or in m_key
};

}  // namespace

struct JsonView::Reading {
    JsonTree tree;
    Builder builder{tree};
    std::size_t consumed = 0;
    const std::string none;
    detail::ValidJsonReader<Builder> reader{none, consumed, builder};
};

JsonView::JsonView() : m_reading(new Reading) {}

JsonView::~JsonView() = default;

bool JsonView::Read(const std::string& text) {
    Reading& reading = *m_reading;
    reading.tree.Clear();
    reading.tree.SetSource(text);
    reading.builder.Restart(text);
    reading.reader.Restart(text);
    if (reading.reader.Read()) return true;
    reading.tree.Clear();
    return false;
}

JsonView::Value JsonView::Root() const {
    const JsonTree& tree = m_reading->tree;
    return tree.Root() ? Value(&tree, 0) : Value();
}

namespace {

JsonTree::Value Node(const JsonTree* tree, std::size_t index) { return tree->At(index); }

}  // namespace

bool JsonView::Value::IsNull() const { return m_tree && Node(m_tree, m_index).kind() == Kind::null; }
bool JsonView::Value::IsObject() const { return m_tree && Node(m_tree, m_index).IsObject(); }
bool JsonView::Value::IsArray() const { return m_tree && Node(m_tree, m_index).IsArray(); }
bool JsonView::Value::IsText() const { return m_tree && Node(m_tree, m_index).IsText(); }
bool JsonView::Value::IsBoolean() const { return m_tree && Node(m_tree, m_index).IsBoolean(); }

bool JsonView::Value::IsNumber() const {
    return IsInteger() || (m_tree && Node(m_tree, m_index).kind() == Kind::floating);
}

bool JsonView::Value::IsInteger() const {
    if (!m_tree) return false;
    const Kind kind = Node(m_tree, m_index).kind();
    return kind == Kind::integer || kind == Kind::unsignedInteger;
}

bool JsonView::Value::Boolean() const { return Node(m_tree, m_index).Boolean(); }

double JsonView::Value::Number() const {
    const JsonTree::Value node = Node(m_tree, m_index);
    switch (node.kind()) {
    case Kind::integer: return static_cast<double>(node.Integer());
    case Kind::unsignedInteger: return static_cast<double>(node.Unsigned());
    case Kind::floating: return node.Floating();
    default: return 0;
    }
}

long long JsonView::Value::Integer() const {
    const JsonTree::Value node = Node(m_tree, m_index);
    switch (node.kind()) {
    case Kind::integer: return node.Integer();
    case Kind::unsignedInteger: return static_cast<long long>(node.Unsigned());
    default: return 0;
    }
}

std::string_view JsonView::Value::Text() const { return Node(m_tree, m_index).Text(); }
std::string_view JsonView::Value::Name() const { return Node(m_tree, m_index).Name(); }

JsonView::Value JsonView::Value::First() const {
    const JsonTree::Value first = Node(m_tree, m_index).First();
    return first ? Value(m_tree, first.Index()) : Value();
}

JsonView::Value JsonView::Value::Next() const {
    const JsonTree::Value next = Node(m_tree, m_index).Next();
    return next ? Value(m_tree, next.Index()) : Value();
}

std::size_t JsonView::Value::Size() const { return m_tree ? Node(m_tree, m_index).Size() : 0; }

JsonView::Value JsonView::Value::Find(std::string_view name) const {
    if (!IsObject()) return Value();
    std::size_t found = 0;  // the root is no member: 0 is none
    for (JsonTree::Value member = Node(m_tree, m_index).First(); member; member = member.Next())
        if (detail::SameName(member.Name(), name)) found = member.Index();
    return found ? Value(m_tree, found) : Value();
}

}  // namespace pim
