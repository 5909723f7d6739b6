// A JSON value as the store's reader builds it: nodes in one vector; texts and member
// names as views of the file where they stand in it as they are (no escape in them), else
// in one buffer. The reader lets each appointment go once it is read and builds the next
// in the same memory, so that, once both have grown, an appointment costs no allocation
// of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pim {
namespace detail {

// Equal names, compared in place: member names are short, and a call of the runtime's
// memcmp for each costs more than the comparison.
inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

class JsonTree {
public:
    enum class Kind : unsigned char { null, boolean, integer, unsignedInteger, floating, text, object, array };

private:
    // Where a text lies: in the file (the source) or in the buffer of texts.
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
        bool inSource = false;
    };

    struct NodeData {
        Kind kind = Kind::null;
        bool boolean = false;
        long long integer = 0;
        unsigned long long unsignedInteger = 0;
        double floating = 0;
        Span text, name;
        std::size_t first = 0, last = 0, next = 0;  // children and siblings; 0: none (the root is no child)
        std::size_t count = 0;
        std::size_t textsBefore = 0;  // the buffer's size when the node was added
    };

public:
    // A node of the tree, or none (false): what looking up a member that is not there gives.
    class Value {
    public:
        Value() = default;
        explicit operator bool() const { return m_tree != nullptr; }
        // None is of no kind: a member looked up that is not there is no text, no number.
        Kind kind() const { return m_tree ? Node().kind : Kind::null; }
        bool IsObject() const { return kind() == Kind::object; }
        bool IsArray() const { return kind() == Kind::array; }
        bool IsText() const { return kind() == Kind::text; }
        bool IsBoolean() const { return kind() == Kind::boolean; }
        bool Boolean() const { return Node().boolean; }
        long long Integer() const { return Node().integer; }
        unsigned long long Unsigned() const { return Node().unsignedInteger; }
        double Floating() const { return Node().floating; }
        std::string_view Text() const { return m_tree->View(Node().text); }
        // The member's name, of a value inside an object.
        std::string_view Name() const { return m_tree->View(Node().name); }
        // The members of an object or elements of an array, one after the other.
        Value First() const { return At(Node().first); }
        Value Next() const { return At(Node().next); }
        std::size_t Size() const { return Node().count; }
        // Where it stands in its tree: the tree's At(Index()) is this value.
        std::size_t Index() const { return m_index; }
        Value Find(std::string_view name) const {
            for (Value member = First(); member; member = member.Next())
                if (SameName(member.Name(), name)) return member;
            return Value();
        }

    private:
        friend class JsonTree;
        Value(const JsonTree* tree, std::size_t index) : m_tree(tree), m_index(index) {}
        const NodeData& Node() const { return m_tree->m_nodes[m_index]; }
        Value At(std::size_t index) const { return index ? Value(m_tree, index) : Value(); }

        const JsonTree* m_tree = nullptr;
        std::size_t m_index = 0;
    };

    // The text being read, which outlives the tree's use: texts that lie in it are kept as
    // views of it.
    void SetSource(std::string_view source) { m_source = source; }

    // The node at index, as built.
    Value At(std::size_t index) const { return index < m_nodes.size() ? Value(this, index) : Value(); }
    Value Root() const { return At(0); }

    // Appends a node as the last child of parent (npos: the root), named when the parent
    // is an object; returns its index.
    static const std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t Add(std::size_t parent, Kind kind, std::string_view name);
    void SetBoolean(std::size_t node, bool value) { m_nodes[node].boolean = value; }
    void SetInteger(std::size_t node, long long value) { m_nodes[node].integer = value; }
    void SetUnsigned(std::size_t node, unsigned long long value) { m_nodes[node].unsignedInteger = value; }
    void SetFloating(std::size_t node, double value) { m_nodes[node].floating = value; }
    void SetText(std::size_t node, std::string_view text) { m_nodes[node].text = Keep(text); }

    // Drops the last child of parent and everything added after it: an element read and let go.
    void DropLastChild(std::size_t parent);
    void Clear();

private:
    std::string_view View(const Span& span) const {
        const std::string_view from = span.inSource ? m_source : std::string_view(m_texts);
        return from.substr(span.at, span.size);
    }
    Span Keep(std::string_view text);

    std::string_view m_source;
    std::vector<NodeData> m_nodes;
    std::string m_texts;
};

}  // namespace detail
}  // namespace pim
