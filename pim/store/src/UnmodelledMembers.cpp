/*
 * Keeps named JSON members either as the text they were written in or as a built value, and parses
 * text only when a caller or a comparison needs the value.
 */
#include "pim/store/AppointmentStore.h"

namespace pim {

using nlohmann::json;

std::vector<std::string> UnmodelledMembers::Names() const {
    std::vector<std::string> names;
    for (const auto& member : m_members) names.push_back(member.first);
    return names;
}

// An absent name gives null, just as a stored null does. Text is parsed anew on every call, since
// the result is not kept.
json UnmodelledMembers::Get(const std::string& name) const {
    auto found = m_members.find(name);
    if (found == m_members.end()) return json();
    if (found->second.value) return *found->second.value;
    // Read strictly when the store was, so this parse fails only on lack of memory.
    return json::parse(*found->second.asWritten, nullptr, false);
}

// Replaces the whole entry, so AsWritten gives nullptr for this name afterwards.
void UnmodelledMembers::Set(const std::string& name, json value) {
    m_members[name] = Member{nullptr, std::make_shared<const json>(std::move(value))};
}

json UnmodelledMembers::ToJson() const {
    json all = json::object();
    for (const auto& member : m_members) all[member.first] = Get(member.first);
    return all;
}

void UnmodelledMembers::SetAsWritten(const std::string& name, std::string text) {
    m_members[name] = Member{std::make_shared<const std::string>(std::move(text)), nullptr};
}

const std::string* UnmodelledMembers::AsWritten(const std::string& name) const {
    auto found = m_members.find(name);
    return found == m_members.end() ? nullptr : found->second.asWritten.get();
}

// Null also for a member held as text, which is not parsed here; Get covers both forms.
const json* UnmodelledMembers::Value(const std::string& name) const {
    auto found = m_members.find(name);
    return found == m_members.end() ? nullptr : found->second.value.get();
}

bool operator==(const UnmodelledMembers& a, const UnmodelledMembers& b) {
    if (a.m_members.size() != b.m_members.size()) return false;
    // y has no end test of its own and relies on the equal sizes checked above.
    for (auto x = a.m_members.begin(), y = b.m_members.begin(); x != a.m_members.end(); ++x, ++y) {
        if (x->first != y->first) return false;
        const UnmodelledMembers::Member& p = x->second;
        const UnmodelledMembers::Member& q = y->second;
        if (p.asWritten == q.asWritten && p.value == q.value) continue;  // shared by a copy
        // Two texts must match byte for byte, so 1.0 and 1.00 differ, while the text 1.0 equals a
        // built 1.
        if (p.asWritten && q.asWritten) {
            if (*p.asWritten != *q.asWritten) return false;
        } else if (a.Get(x->first) != b.Get(y->first)) {
            return false;
        }
    }
    return true;
}

}  // namespace pim
