#include "host_tool/export/json_input.h"

#include <fstream>
#include <vector>

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

// nlohmann's own document builder, stopped where the nesting goes deeper
// than the limit: the parser itself keeps no stack of calls, so the depth
// is all that grows with the input.
class DepthLimitedBuilder {
public:
    explicit DepthLimitedBuilder(json& document) : builder_(document, false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const std::string& text) { return builder_.number_float(value, text); }
    bool string(std::string& value) { return builder_.string(value); }
    bool binary(json::binary_t& value) { return builder_.binary(value); }
    bool start_object(std::size_t count) { return deeper() && builder_.start_object(count); }
    bool key(std::string& value) { return builder_.key(value); }
    bool end_object() { return shallower() && builder_.end_object(); }
    bool start_array(std::size_t count) { return deeper() && builder_.start_array(count); }
    bool end_array() { return shallower() && builder_.end_array(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& problem)
    {
        errorByte_ = position;
        // 406: a number beyond a double's range, such as 1e999.
        numberTooLarge_ = problem.id == 406;
        return false;
    }

    // Why the parse stopped, after the file's name.
    std::string failure() const
    {
        if (tooDeep_) {
            return " is nested deeper than " + std::to_string(maxJsonDepth) + " levels";
        }
        return (numberTooLarge_ ? " holds a number beyond a double's range (byte " : " is not JSON (byte ")
               + std::to_string(errorByte_) + ")";
    }

private:
    bool deeper()
    {
        tooDeep_ = ++depth_ > maxJsonDepth;
        return !tooDeep_;
    }
    bool shallower()
    {
        --depth_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> builder_;
    int depth_ = 0;
    bool tooDeep_ = false;
    bool numberTooLarge_ = false;
    std::size_t errorByte_ = 0;
};

} // namespace

bool readJsonFile(const std::string& path, json& document, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // In pieces, so that the cap holds for a pipe as for a file, and a small
    // file costs no more than its size.
    std::string text;
    std::vector<char> piece(1 << 16);
    while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0) {
        text.append(piece.data(), static_cast<std::size_t>(file.gcount()));
        if (text.size() > maxJsonFileBytes) {
            error = path + " is larger than " + std::to_string(maxJsonFileBytes >> 20) + " MiB, the most a result file may hold";
            return false;
        }
    }
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    DepthLimitedBuilder builder(document);
    if (!json::sax_parse(text, &builder)) {
        document = json();
        error = path + builder.failure();
        return false;
    }
    return true;
}

} // namespace host_tool
