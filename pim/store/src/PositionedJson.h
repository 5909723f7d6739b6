// Strict JSON reading that can leave chosen values unparsed, as the text has them, and
// can remember where each value lies, so that a problem found after parsing can still be
// reported with its line and column.
#pragma once

#include "JsonTree.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace pim {
namespace detail {

struct TextPosition {
    int line = 1;
    int column = 1;
};

// The line and column (both from 1, columns counted in characters) of the byte at offset.
TextPosition PositionAt(const std::string& text, std::size_t offset);

// Escapes one reference token of a JSON pointer ("~" and "/").
std::string PointerToken(std::string_view key);
void AppendPointerToken(std::string& pointer, std::string_view key);

class PositionedJson {
public:
    // Picks members of objects to keep as text, by the JSON pointer of their object, their
    // name and their depth (1 for the members of the outermost value): the document holds
    // null in their place, and TakeText gives their text. What lies inside them is checked
    // as strictly as the rest, but not built.
    using TextPicker = std::function<bool(std::string_view object, std::string_view name, int depth)>;
    void KeepAsText(TextPicker pick) { m_pick = std::move(pick); }

    // Hands each element of the array at this JSON pointer to read as soon as it is
    // complete, and then lets it go: a long list never stands in memory as a whole
    // document, and each element is built in the memory of the one before.
    using ElementReader = std::function<void(const std::string& pointer, JsonTree::Value element)>;
    void ReadElementsOf(std::string arrayPointer, ElementReader read) {
        m_elementsOf = std::move(arrayPointer);
        m_readElement = std::move(read);
    }

    // Called when the text is read again from its start: what the element reader took
    // until then is to be forgotten.
    void OnRestart(std::function<void()> restart) { m_restart = std::move(restart); }

    // Notes where each value lies, for OffsetOf. It costs memory, so it is for a second
    // reading, once a problem has been found.
    void NotePlaces(bool note) { m_notePlaces = note; }

    // Parses the whole text. Refuses what the store would not write back faithfully:
    // duplicate member names, numbers out of range and nesting deeper than maxDepth.
    // On failure detail says why and errorOffset is where.
    bool Parse(const std::string& text, std::string& detail, std::size_t& errorOffset);

    // The document, without the elements handed to the element reader.
    JsonTree::Value Root() const { return m_tree.Root(); }

    // Where the member or element at this JSON pointer begins: the opening quote of a
    // member's name, the first character of an array element. 0 when unknown.
    std::size_t OffsetOf(const std::string& pointer) const;

    // The text of a value kept as text, from its first character to its last; handed out
    // once, empty after that or for any other pointer.
    std::string TakeText(const std::string& pointer);

    // Containers nested deeper than this are refused.
    static const int maxDepth = 64;

private:
    JsonTree m_tree;
    TextPicker m_pick;
    std::string m_elementsOf;
    ElementReader m_readElement;
    std::function<void()> m_restart;
    bool m_notePlaces = false;
    std::map<std::string, std::size_t> m_offsets;
    std::map<std::string, std::string> m_texts;
};

}  // namespace detail
}  // namespace pim
