// JSON text read quickly into a tree of views of it, for what the store keeps as text and
// its readers take apart (an event's source): texts and member names are views of the text
// where they stand in it without escapes, else of the view's own buffer. A JsonView read
// again and again builds each text in the memory of the one before.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pim {

namespace detail {
class JsonTree;
}

class JsonView {
public:
    // A value of the text, or none (false): what looking up a member that is not there gives.
    // Valid until the view reads again.
    class Value {
    public:
        Value() = default;
        explicit operator bool() const { return m_tree != nullptr; }
        // A null of the text (none is none of these).
        bool IsNull() const;
        bool IsObject() const;
        bool IsArray() const;
        bool IsText() const;
        bool IsBoolean() const;
        bool IsNumber() const;
        // A number written without fraction or exponent that fits 64 bits, signed or not.
        bool IsInteger() const;
        bool Boolean() const;
        // A number as the nearest double; a whole number as the JSON library converts it.
        double Number() const;
        // An integer as a signed one (one above the signed range wraps, as a cast does).
        long long Integer() const;
        std::string_view Text() const;
        // The member's name, of a value inside an object.
        std::string_view Name() const;
        // The members of an object or elements of an array, one after the other.
        Value First() const;
        Value Next() const;
        std::size_t Size() const;
        // The member of that name; of members named alike the last, as the JSON library
        // keeps it.
        Value Find(std::string_view name) const;

    private:
        friend class JsonView;
        Value(const detail::JsonTree* tree, std::size_t index) : m_tree(tree), m_index(index) {}

        const detail::JsonTree* m_tree = nullptr;
        std::size_t m_index = 0;
    };

    JsonView();
    ~JsonView();
    JsonView(const JsonView&) = delete;
    JsonView& operator=(const JsonView&) = delete;

    // Reads the text, which outlives what is read of it: true when it is one JSON value
    // (UTF-8, as the JSON library takes it); false leaves no value.
    bool Read(const std::string& text);
    bool Read(std::string&&) = delete;  // a text that would be gone when its values are read
    // The value read; none when the last Read failed.
    Value Root() const;

private:
    struct Reading;  // the tree, and the reader with its buffers
    std::unique_ptr<Reading> m_reading;
};

}  // namespace pim
