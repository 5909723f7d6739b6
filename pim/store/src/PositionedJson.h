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

    static const int maxDepth = 64;

private:
    nlohmann::json m_root;
    std::map<std::string, std::size_t> m_offsets;
};

}  // namespace detail
}  // namespace pim
