#pragma once
// An optional value as every JSON output writes it: the value, or null where
// there is none.
#include <nlohmann/json.hpp>

#include <optional>

namespace host_tool {

template <typename T>
nlohmann::ordered_json orNull(const std::optional<T>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace host_tool
