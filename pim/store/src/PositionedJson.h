// Strict JSON reading that remembers where each member lies in the text, so that a
// problem found after parsing can still be reported with its line and column.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>

namespace pim {
namespace detail {

struct TextPosition {
    int line = 1;
    int column = 1;
};

// The line and column (both from 1, columns counted in characters) of the byte at offset.
TextPosition PositionAt(const std::string& text, std::size_t offset);

// Escapes one reference token of a JSON pointer ("~" and "/").
std::string PointerToken(const std::string& key);

class PositionedJson {
public:
    // Parses the whole text. Refuses what the store would not write back faithfully:
    // duplicate member names, numbers out of range and nesting deeper than maxDepth.
    // On failure detail says why and errorOffset is where.
    bool Parse(const std::string& text, std::string& detail, std::size_t& errorOffset);

    nlohmann::json& Root() { return m_root; }

    // Where the member or element at this JSON pointer begins: the opening quote of a
    // member's name, the first character of an array element. 0 when unknown.
    std::size_t OffsetOf(const std::string& pointer) const;

    // The value at this JSON pointer as the text has it, from its first character to its
    // last; empty when unknown.
    std::string TextOf(const std::string& pointer) const;

    // Containers nested deeper than this are refused.
    static const int maxDepth = 64;

private:
    struct Place {
        std::size_t start = 0;       // of the member's name, or of the element
        std::size_t valueStart = 0;  // the value's first character
        std::size_t valueEnd = 0;    // one past its last
    };

    const std::string* m_text = nullptr;
    nlohmann::json m_root;
    std::map<std::string, Place> m_places;
};

}  // namespace detail
}  // namespace pim
