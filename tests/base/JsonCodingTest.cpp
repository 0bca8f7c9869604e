/*
 * Checks the helpers that read and write JSON fields: lenient and required fields, enumerations
 * stored as a single key, integers with range checks, UUIDs, geometry, floats and enumerations
 * stored as strings. Most tests run a table of JSON texts, each with its expected value or
 * failure. Failures are expected as JsonDecodeError, and where the text of the error matters the
 * tests catch it and compare.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/Geometry.h"
#include "base/JsonCoding.h"
#include "base/Uuid.h"

namespace qm {
namespace {

// The defaults differ from 0 and the empty string, so a field that kept its default can be told
// from one that was cleared.
struct Sample {
    int count = 7;
    std::string name = "default";
    std::optional<double> scale;
    Rect frame{{0, 0}, {1, 1}};
};

// Each call leaves its field untouched when the key is missing or null, so the defaults of Sample
// survive. A value of the wrong shape throws.
Sample decodeSample(const Json& j) {
    Sample s;
    readLenient(j, "count", s.count);
    readLenient(j, "name", s.name);
    readLenient(j, "scale", s.scale);
    readLenient(j, "frame", s.frame);
    return s;
}

TEST(JsonCoding, LenientFieldsTakeDefaultsForMissingAndNullButFailWhenMalformed) {
    struct Case {
        const char* json;
        bool fails;
        int count;
        std::string name;
    };
    const Case cases[] = {
        {R"({})", false, 7, "default"},
        {R"({"count": null, "name": null, "scale": null})", false, 7, "default"},
        {R"({"count": 3, "name": "x"})", false, 3, "x"},
        {R"({"count": "3"})", true, 0, ""},
        {R"({"name": 5})", true, 0, ""},
        {R"({"frame": [1, 2]})", true, 0, ""},
        {R"({"frame": [[0, 0], [2, "a"]]})", true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto j = Json::parse(c.json);
        // For failing cases the expected count and name in the table are only fillers and are not
        // compared.
        if (c.fails) {
            EXPECT_THROW(decodeSample(j), JsonDecodeError);
            continue;
        }
        const auto s = decodeSample(j);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.name, c.name);
        // No case that decodes gives scale a number, so it must stay empty for a missing key and
        // for null alike.
        EXPECT_FALSE(s.scale.has_value());
    }
}

TEST(JsonCoding, RequiredFieldsFailWhenMissingOrNull) {
    EXPECT_EQ(required<int>(Json::parse(R"({"a": 4})"), "a"), 4);
    EXPECT_THROW(required<int>(Json::parse(R"({"a": []})"), "a"), JsonDecodeError);
    // The three readers must report a missing key and a null value with the same message.
    const std::function<void(const Json&)> readers[] = {
        [](const Json& j) { required<int>(j, "a"); },
        [](const Json& j) { requiredInteger<int>(j, "a"); },
        [](const Json& j) { requiredMember(j, "a"); },
    };
    for (const char* text : {R"({})", R"({"a": null})"}) {
        SCOPED_TRACE(text);
        for (const auto& read : readers) {
            // Catches the error by hand because its text is compared. ADD_FAILURE records a
            // missing error and lets the loop go on with the other readers.
            try {
                read(Json::parse(text));
                ADD_FAILURE() << "no error";
            } catch (const JsonDecodeError& e) {
                EXPECT_STREQ(e.what(), "Missing required key 'a'.");
            }
        }
    }
}

TEST(JsonCoding, KeyedEnumerationsNeedExactlyOneKey) {
    const Json encoded = encodeKeyed("image", Json{{"_0", "a.png"}, {"_1", 2}});
    EXPECT_EQ(encoded.dump(), R"({"image":{"_0":"a.png","_1":2}})");
    const auto [name, payload] = decodeKeyed(encoded);
    EXPECT_EQ(name, "image");
    EXPECT_EQ(payload.at("_1"), 2);

    // No key, two keys, a string and an array all end in the same error message.
    for (const char* bad : {R"({})", R"({"a": {}, "b": {}})", R"("a")", R"([])"}) {
        SCOPED_TRACE(bad);
        try {
            decodeKeyed(Json::parse(bad));
            FAIL() << "decoded";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(std::string(e.what()), kInvalidKeyCountMessage);
        }
    }
}

TEST(JsonCoding, KeyedEnumerationsWithKnownNamesCountOnlyThoseNames) {
    constexpr std::string_view kCases[] = {"take", "cut"};
    struct Case {
        const char* json;
        const char* decoded;  // nullptr: fails with kInvalidKeyCountMessage
    };
    // Names outside kCases are ignored, so "cut" beside "jump" still decodes, while "jump" alone
    // counts as no key at all. Two known names are one too many. Case matters, so "Cut" is
    // unknown.
    const Case cases[] = {
        {R"({"cut": {}})", "cut"},
        {R"({"cut": {}, "jump": 1})", "cut"},
        {R"({"take": {"x": 1}})", "take"},
        {R"({"take": {}, "cut": {}})", nullptr},
        {R"({})", nullptr},
        {R"({"jump": {}})", nullptr},
        {R"({"Cut": {}})", nullptr},
        {R"([])", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto j = Json::parse(c.json);
        if (c.decoded) {
            EXPECT_EQ(decodeKeyed(j, kCases).first, c.decoded);
            continue;
        }
        try {
            decodeKeyed(j, kCases);
            FAIL() << "decoded";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(std::string(e.what()), kInvalidKeyCountMessage);
        }
    }
}

TEST(JsonCoding, IntegersMustBeJsonIntegersWithinTheirType) {
    struct Case {
        const char* json;
        std::optional<std::uint32_t> asUInt32;
        std::optional<std::int64_t> asInt64;
    };
    // 4294967295 is the largest 32-bit value, and one more fits only 64 bits. 9223372036854775808
    // is one past the largest signed 64-bit value, so both types refuse it. 1.0 is refused
    // although it is whole, because JSON text with a decimal point is read as a float. Strings and
    // booleans are not converted.
    const Case cases[] = {
        {"0", 0u, 0},
        {"4294967295", 4294967295u, 4294967295},
        {"4294967296", std::nullopt, 4294967296},
        {"-1", std::nullopt, -1},
        {"1.5", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"\"3\"", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"-9223372036854775808", std::nullopt, std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto j = Json::parse(c.json);
        if (c.asUInt32)
            EXPECT_EQ(integerFromJson<std::uint32_t>(j, "k"), *c.asUInt32);
        else
            EXPECT_THROW(integerFromJson<std::uint32_t>(j, "k"), JsonDecodeError);
        if (c.asInt64)
            EXPECT_EQ(integerFromJson<std::int64_t>(j, "k"), *c.asInt64);
        else
            EXPECT_THROW(integerFromJson<std::int64_t>(j, "k"), JsonDecodeError);
    }
    // An optional integer accepts null and stays empty, while the required form throws when the
    // key is missing.
    std::optional<std::int64_t> absent;
    readInteger(Json::parse(R"({"k": null})"), "k", absent);
    EXPECT_FALSE(absent);
    EXPECT_THROW(requiredInteger<std::int64_t>(Json::parse("{}"), "k"), JsonDecodeError);
}

TEST(JsonCoding, UuidsAreUpperCaseAndReadInEitherCase) {
    const auto lower = Json("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    const auto uuid = lower.get<Uuid>();
    EXPECT_EQ(Json(uuid).get<std::string>(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(Json("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9").get<Uuid>(), uuid);

    // In turn: empty, without hyphens, a final letter that is no hex digit, in braces, and an
    // underscore where the last hyphen belongs.
    for (const char* bad :
         {"", "0a1b2c3d4e5f60718293a4b5c6d7e8f9", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg",
          "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f}", "0a1b2c3d-4e5f-6071-8293_a4b5c6d7e8f9"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Json(bad).get<Uuid>(), JsonDecodeError);
    }
    EXPECT_THROW(Json(5).get<Uuid>(), JsonDecodeError);

    const auto a = Uuid::generate(), b = Uuid::generate();
    EXPECT_NE(a, b);
    // Position 14 is the first character of the third group, after 8 and 4 digits with their
    // hyphens. It holds the version, and 4 means a random UUID.
    EXPECT_EQ(a.toString()[14], '4');
    EXPECT_EQ(Uuid::parse(a.toString()), a);
}

TEST(JsonCoding, GeometryUsesNestedArrays) {
    const Rect r{{0.25, 0.5}, {0.5, 0.125}};
    EXPECT_EQ(Json(r).dump(), "[[0.25,0.5],[0.5,0.125]]");
    EXPECT_EQ(Json::parse("[[0.25,0.5],[0.5,0.125]]").get<Rect>(), r);
    // Whole numbers are written with ".0" because the members are floating point. Reading also
    // takes plain integers, as the next check shows.
    EXPECT_EQ(Json(Point{1, 2}).dump(), "[1.0,2.0]");
    EXPECT_EQ(Json::parse("[3, 4]").get<Size>(), (Size{3, 4}));
}

TEST(JsonCoding, FloatsAreWrittenInTheirShortestText) {
    // As a double, 0.35f is about 0.349999994, and writing that directly would show the extra
    // digits. The text need only be long enough to give the same float again, so a third takes
    // eight digits.
    EXPECT_EQ(floatJson(0.35f).dump(), "0.35");
    EXPECT_EQ(floatJson(1.0f / 3.0f).dump(), "0.33333334");
    EXPECT_EQ(floatJson(16.0f).dump(), "16.0");
    EXPECT_FLOAT_EQ(floatJson(0.35f).get<float>(), 0.35f);
}

enum class Fruit { apple, pear };
// The 2 is the number of entries and has to grow with the enumeration.
constexpr EnumTable<Fruit, 2> kFruits{{{Fruit::apple, "apple"}, {Fruit::pear, "pear"}}};

TEST(JsonCoding, StringEnumerationsRejectUnknownValues) {
    EXPECT_EQ(enumFromJson(kFruits, Json("pear"), "Fruit"), Fruit::pear);
    EXPECT_EQ(enumToString(kFruits, Fruit::apple), "apple");
    // An unknown name and a value that is no string fail with the same error type; neither falls
    // back to a default.
    EXPECT_THROW(enumFromJson(kFruits, Json("plum"), "Fruit"), JsonDecodeError);
    EXPECT_THROW(enumFromJson(kFruits, Json(1), "Fruit"), JsonDecodeError);
    EXPECT_EQ(requiredEnum(Json{{"f", "apple"}}, "f", kFruits, "Fruit"), Fruit::apple);
    EXPECT_THROW(requiredEnum(Json::object(), "f", kFruits, "Fruit"), JsonDecodeError);
}

}  // namespace
}  // namespace qm
