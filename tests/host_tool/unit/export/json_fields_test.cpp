// The checked reading of JSON fields: each read either gives the value, in
// its type and range, or fails with one line naming the field's path.
#include "host_tool/export/json_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using host_tool::FieldError;
using host_tool::JsonField;
using host_tool::Presence;
using json = nlohmann::ordered_json;

struct Read {
    const char* name;
    const char* document;
    std::function<std::string(const JsonField&)> read; // what it read, as text
    const char* expected;                              // that text, or the FieldError's line
};

std::string text(const std::optional<double>& value)
{
    return value ? std::to_string(*value) : "none";
}

TEST(JsonFields, ValuesInTypeAndRangeOrALineNamingThePath)
{
    const auto median = [](const JsonField& top) {
        return std::to_string(top.field("cases").elements(10).at(1).field("aggregate").field("median").number(0, 1e12));
    };
    const auto size = [](const JsonField& top) {
        return std::to_string(top.field("cases").elements(10).at(0).field("sizeKb").whole(1, 1048576));
    };
    const auto host = [](const JsonField& top) { return top.text("host", Presence::optional).value_or("none"); };
    const auto final = [](const JsonField& top) {
        return text(top.field("run").number("final", 0, 1e12, Presence::nullable));
    };
    const Read reads[] = {
        {"a number in range", R"({"cases": [{}, {"aggregate": {"median": 1.5}}]})", median, "1.500000"},
        {"an integer is a number", R"({"cases": [{}, {"aggregate": {"median": 7}}]})", median, "7.000000"},
        {"a negative number", R"({"cases": [{}, {"aggregate": {"median": -1}}]})", median,
         "cases/1/aggregate/median: not a number from 0 to 1e+12"},
        {"a number too large", R"({"cases": [{}, {"aggregate": {"median": 1e308}}]})", median,
         "cases/1/aggregate/median: not a number from 0 to 1e+12"},
        {"a number as a string", R"({"cases": [{}, {"aggregate": {"median": "NaN"}}]})", median,
         "cases/1/aggregate/median: not a number from 0 to 1e+12"},
        {"a required member missing", R"({"cases": [{}, {"aggregate": {}}]})", median,
         "cases/1/aggregate/median: missing"},
        {"a required member null", R"({"cases": [{}, {"aggregate": {"median": null}}]})", median,
         "cases/1/aggregate/median: null where a value is needed"},
        {"an object where an array belongs", R"({"cases": {}})", median, "cases: not an array"},
        {"a string where an array belongs", R"({"cases": "many"})", median, "cases: not an array"},
        {"an array too long", R"({"cases": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]})", median,
         "cases: more than 10 entries"},
        {"an element that is no object", R"({"cases": [{}, 5]})", median, "cases/1: not an object"},
        {"the top that is no object", R"([])", median, "the top level: not an object"},
        {"a whole number", R"({"cases": [{"sizeKb": 64}]})", size, "64"},
        {"a whole number at the top of its range", R"({"cases": [{"sizeKb": 1048576}]})", size, "1048576"},
        {"a whole number below its range", R"({"cases": [{"sizeKb": 0}]})", size,
         "cases/0/sizeKb: not a whole number from 1 to 1048576"},
        {"a negative whole number", R"({"cases": [{"sizeKb": -64}]})", size,
         "cases/0/sizeKb: not a whole number from 1 to 1048576"},
        {"2^62", R"({"cases": [{"sizeKb": 4611686018427387904}]})", size,
         "cases/0/sizeKb: not a whole number from 1 to 1048576"},
        {"above the signed range", R"({"cases": [{"sizeKb": 18446744073709551615}]})", size,
         "cases/0/sizeKb: not a whole number from 1 to 1048576"},
        {"a fraction where a whole number belongs", R"({"cases": [{"sizeKb": 64.0}]})", size,
         "cases/0/sizeKb: not a whole number from 1 to 1048576"},
        {"an optional text", R"({"host": "n1"})", host, "n1"},
        {"an optional text missing", R"({})", host, "none"},
        {"an optional text null", R"({"host": null})", host, "none"},
        {"an optional text of another type", R"({"host": 5})", host, "host: not a string"},
        {"a nullable number null", R"({"run": {"final": null}})", final, "none"},
        {"a nullable number missing", R"({"run": {}})", final, "run/final: missing"},
        {"a nullable number", R"({"run": {"final": 2}})", final, "2.000000"},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.name);
        const json document = json::parse(read.document);
        std::string got;
        try {
            got = read.read(JsonField(document));
        } catch (const FieldError& error) {
            got = error.what();
        }
        EXPECT_EQ(got, read.expected);
    }
}

// JSON's text has neither; a document built in code may.
TEST(JsonFields, InfinityAndNaNAreNoNumbers)
{
    for (const double figure : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        SCOPED_TRACE(figure);
        const json document = {{"median", figure}};
        try {
            JsonField(document).field("median").number(-1e12, 1e12);
            ADD_FAILURE() << "read as a number";
        } catch (const FieldError& error) {
            EXPECT_STREQ(error.what(), "median: not a number from -1e+12 to 1e+12");
        }
    }
}

TEST(JsonFields, FlagsAndTexts)
{
    const json document = json::parse(R"({"failed": true, "word": "x", "count": "3", "flags": [false, 1]})");
    const JsonField top(document);
    EXPECT_TRUE(top.field("failed").flag());
    EXPECT_EQ(top.field("word").text(), "x");
    EXPECT_THROW(top.field("count").whole(0, 5), FieldError);
    EXPECT_FALSE(top.field("flags").elements(2)[0].flag());
    try {
        top.field("flags").elements(2)[1].flag();
        ADD_FAILURE() << "a number read as a flag";
    } catch (const FieldError& error) {
        EXPECT_STREQ(error.what(), "flags/1: not true or false");
    }
}

} // namespace
