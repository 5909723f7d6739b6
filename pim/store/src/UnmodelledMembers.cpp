#include "pim/store/AppointmentStore.h"

#include <nlohmann/json.hpp>

namespace pim {

using nlohmann::json;

std::vector<std::string> UnmodelledMembers::Names() const {
    std::vector<std::string> names;
    for (const auto& member : m_members) names.push_back(member.first);
    return names;
}

std::string UnmodelledMembers::Get(const std::string& name) const {
    const std::string* text = Text(name);
    return text ? *text : "null";
}

const std::string* UnmodelledMembers::Text(const std::string& name) const {
    auto found = m_members.find(name);
    return found == m_members.end() ? nullptr : found->second.text.get();
}

void UnmodelledMembers::Set(const std::string& name, std::string text) {
    m_members[name] = Member{std::make_shared<const std::string>(std::move(text)), false};
}

void UnmodelledMembers::SetAsWritten(const std::string& name, std::string text) {
    m_members[name] = Member{std::make_shared<const std::string>(std::move(text)), true};
}

bool UnmodelledMembers::IsAsWritten(const std::string& name) const {
    auto found = m_members.find(name);
    return found != m_members.end() && found->second.asWritten;
}

UnmodelledMembers UnmodelledMembers::Unshared() const {
    UnmodelledMembers copy;
    for (const auto& member : m_members) {
        const Member& from = member.second;
        copy.m_members[member.first] = Member{std::make_shared<const std::string>(*from.text), from.asWritten};
    }
    return copy;
}

bool operator==(const UnmodelledMembers& a, const UnmodelledMembers& b) {
    if (a.m_members.size() != b.m_members.size()) return false;
    for (auto x = a.m_members.begin(), y = b.m_members.begin(); x != a.m_members.end(); ++x, ++y) {
        if (x->first != y->first) return false;
        const std::string& p = *x->second.text;
        const std::string& q = *y->second.text;
        if (&p == &q || p == q) continue;  // shared by a copy, or written alike
        if (x->second.asWritten && y->second.asWritten) return false;
        // A program's value against another: the values count, not their layout. Texts
        // that are not JSON (refused at saving) equal only themselves.
        json left = json::parse(p, nullptr, false);
        json right = json::parse(q, nullptr, false);
        if (left.is_discarded() || right.is_discarded() || left != right) return false;
    }
    return true;
}

}  // namespace pim
