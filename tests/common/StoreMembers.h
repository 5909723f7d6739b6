// The store's unmodelled members as JSON values, for the tests that look into them.
#pragma once

#include "pim/store/AppointmentStore.h"

#include <nlohmann/json.hpp>

#include <string>

// The member's value; null when there is none or it is not JSON.
inline nlohmann::json MemberValue(const pim::UnmodelledMembers& members, const std::string& name) {
    nlohmann::json value = nlohmann::json::parse(members.Get(name), nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

// All of them as one object.
inline nlohmann::json MemberValues(const pim::UnmodelledMembers& members) {
    nlohmann::json all = nlohmann::json::object();
    for (const std::string& name : members.Names()) all[name] = MemberValue(members, name);
    return all;
}

inline void SetMemberValue(pim::UnmodelledMembers& members, const std::string& name, const nlohmann::json& value) {
    members.Set(name, value.dump());
}
