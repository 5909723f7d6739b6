#include "JsonTree.h"

#include <cstdint>

namespace pim {
namespace detail {

JsonTree::Span JsonTree::Keep(std::string_view text) {
    Span span;
    span.size = text.size();
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    const auto source = reinterpret_cast<std::uintptr_t>(m_source.data());
    if (at >= source && at - source <= m_source.size() && text.size() <= m_source.size() - (at - source)) {
        span.at = at - source;
        span.inSource = true;
    } else {
        span.at = m_texts.size();
        m_texts.append(text.data(), text.size());
    }
    return span;
}

std::size_t JsonTree::Add(std::size_t parent, Kind kind, std::string_view name) {
    const std::size_t index = m_nodes.size();
    NodeData node;
    node.kind = kind;
    node.textsBefore = m_texts.size();
    node.name = Keep(name);
    m_nodes.push_back(node);
    if (parent != npos) {
        NodeData& container = m_nodes[parent];
        if (container.last) m_nodes[container.last].next = index;
        else container.first = index;
        container.last = index;
        ++container.count;
    }
    return index;
}

void JsonTree::DropLastChild(std::size_t parent) {
    NodeData& container = m_nodes[parent];
    const std::size_t dropped = container.last;
    if (!dropped) return;
    std::size_t before = 0;
    for (std::size_t child = container.first; child != dropped; child = m_nodes[child].next) before = child;
    if (before) m_nodes[before].next = 0;
    else container.first = 0;
    container.last = before;
    --container.count;
    m_texts.resize(m_nodes[dropped].textsBefore);
    m_nodes.resize(dropped);
}

void JsonTree::Clear() {
    m_nodes.clear();
    m_texts.clear();
}

}  // namespace detail
}  // namespace pim
