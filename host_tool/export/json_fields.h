#pragma once
// Checked reading of a JSON document's fields. Every read says the type and
// range it wants; a field that is missing, of another type or out of range
// stops the reading with a FieldError of one line that names the field by
// its path from the document's top, such as
// "cases/3/aggregate/median: not a number from 0 to 1e+12".
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host_tool {

class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a member may be left out or be null.
enum class Presence {
    required, // there and not null
    nullable, // there, maybe null
    optional, // maybe missing, maybe null
};

// One value of a document and its path ("" for the top, "cases/3" for the
// fourth element of the top's "cases"). It refers to the document, which
// must outlive it.
class JsonField {
public:
    explicit JsonField(const nlohmann::ordered_json& value, std::string path = std::string());

    const nlohmann::ordered_json& value() const { return *value_; }
    const std::string& path() const { return path_; }

    // This value, of the type asked for and in range [lowest, highest].
    std::vector<JsonField> elements(std::size_t maxCount) const; // an array of at most maxCount
    std::string text() const;
    long long whole(long long lowest, long long highest) const;  // an integer in the file's text
    double number(double lowest, double highest) const;          // finite
    bool flag() const;

    // A member of this object (a FieldError when this is no object): there
    // and not null, or none where the presence allows it to be absent.
    JsonField field(const char* key) const;
    std::optional<JsonField> field(const char* key, Presence presence) const;

    // A member's value, as the reads above; none where the presence allows.
    std::optional<std::string> text(const char* key, Presence presence) const;
    std::optional<long long> whole(const char* key, long long lowest, long long highest, Presence presence) const;
    std::optional<double> number(const char* key, double lowest, double highest, Presence presence) const;
    std::optional<bool> flag(const char* key, Presence presence) const;

    // Throws a FieldError "<path>: <why>".
    [[noreturn]] void fail(const std::string& why) const;

private:
    const nlohmann::ordered_json* value_;
    std::string path_;
};

} // namespace host_tool
