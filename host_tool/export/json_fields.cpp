#include "host_tool/export/json_fields.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

std::string shortNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

JsonField::JsonField(const nlohmann::ordered_json& value, std::string path) : value_(&value), path_(std::move(path)) {}

void JsonField::fail(const std::string& why) const
{
    throw FieldError((path_.empty() ? std::string("the top level") : path_) + ": " + why);
}

std::vector<JsonField> JsonField::elements(std::size_t maxCount) const
{
    if (!value_->is_array()) {
        fail("not an array");
    }
    if (value_->size() > maxCount) {
        fail("more than " + std::to_string(maxCount) + " entries");
    }
    std::vector<JsonField> items;
    items.reserve(value_->size());
    const std::string prefix = path_.empty() ? std::string() : path_ + "/";
    for (std::size_t i = 0; i < value_->size(); ++i) {
        items.emplace_back((*value_)[i], prefix + std::to_string(i));
    }
    return items;
}

std::string JsonField::text() const
{
    if (!value_->is_string()) {
        fail("not a string");
    }
    return value_->get<std::string>();
}

long long JsonField::whole(long long lowest, long long highest) const
{
    // nlohmann reads a number without a sign as unsigned: above the signed
    // range it must not wrap round into the range.
    const auto within = [&](long long value) { return value >= lowest && value <= highest; };
    bool inRange = false;
    if (value_->is_number_unsigned()) {
        const std::uint64_t value = value_->get<std::uint64_t>();
        inRange = value <= static_cast<std::uint64_t>(LLONG_MAX) && within(static_cast<long long>(value));
    } else if (value_->is_number_integer()) {
        inRange = within(value_->get<long long>());
    }
    if (!inRange) {
        fail("not a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return value_->get<long long>();
}

double JsonField::number(double lowest, double highest) const
{
    const double value = value_->is_number() ? value_->get<double>() : NAN;
    // Written so that NaN, which compares false, fails too.
    if (!(std::isfinite(value) && value >= lowest && value <= highest)) {
        fail("not a number from " + shortNumber(lowest) + " to " + shortNumber(highest));
    }
    return value;
}

bool JsonField::flag() const
{
    if (!value_->is_boolean()) {
        fail("not true or false");
    }
    return value_->get<bool>();
}

JsonField JsonField::field(const char* key) const
{
    return *field(key, Presence::required);
}

std::optional<JsonField> JsonField::field(const char* key, Presence presence) const
{
    if (!value_->is_object()) {
        fail("not an object");
    }
    const std::string path = path_.empty() ? std::string(key) : path_ + "/" + key;
    const auto found = value_->find(key);
    if (found == value_->end()) {
        if (presence != Presence::optional) {
            JsonField(*value_, path).fail("missing");
        }
        return std::nullopt;
    }
    if (found->is_null()) {
        if (presence == Presence::required) {
            JsonField(*found, path).fail("null where a value is needed");
        }
        return std::nullopt;
    }
    return JsonField(*found, path);
}

std::optional<std::string> JsonField::text(const char* key, Presence presence) const
{
    const std::optional<JsonField> member = field(key, presence);
    return member ? std::optional<std::string>(member->text()) : std::nullopt;
}

std::optional<long long> JsonField::whole(const char* key, long long lowest, long long highest,
                                          Presence presence) const
{
    const std::optional<JsonField> member = field(key, presence);
    return member ? std::optional<long long>(member->whole(lowest, highest)) : std::nullopt;
}

std::optional<double> JsonField::number(const char* key, double lowest, double highest, Presence presence) const
{
    const std::optional<JsonField> member = field(key, presence);
    return member ? std::optional<double>(member->number(lowest, highest)) : std::nullopt;
}

std::optional<bool> JsonField::flag(const char* key, Presence presence) const
{
    const std::optional<JsonField> member = field(key, presence);
    return member ? std::optional<bool>(member->flag()) : std::nullopt;
}

} // namespace host_tool
