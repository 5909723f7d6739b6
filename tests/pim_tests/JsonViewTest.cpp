#include "AllocationCount.h"

#include "pim/store/JsonView.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using pim::JsonView;

bool Within(std::string_view part, const std::string& text) {
    return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
}

TEST(JsonView, ReadsEachKindOfValue) {
    const std::string text =
        "\xEF\xBB\xBF {\"text\": \"plain\", \"escaped\": \"a\\\"b\\u00e9\\n\", \"int\": -12, \"big\": "
        "18446744073709551615, \"float\": 45292.354166666664, \"exp\": 1e3, \"yes\": true, \"no\": null, "
        "\"list\": [1, \"two\", [], {}], \"na\\u006de\": 1}";
    JsonView view;
    ASSERT_TRUE(view.Read(text));
    const JsonView::Value root = view.Root();
    ASSERT_TRUE(root.IsObject());
    EXPECT_EQ(10u, root.Size());

    EXPECT_EQ("plain", root.Find("text").Text());
    EXPECT_TRUE(Within(root.Find("text").Text(), text));  // a view of the text itself
    EXPECT_EQ("a\"b\xC3\xA9\n", root.Find("escaped").Text());
    EXPECT_FALSE(Within(root.Find("escaped").Text(), text));
    EXPECT_TRUE(root.Find("int").IsInteger());
    EXPECT_EQ(-12, root.Find("int").Integer());
    EXPECT_EQ(-12.0, root.Find("int").Number());
    // Numbers as the JSON library converts them.
    const nlohmann::json library = nlohmann::json::parse(text);
    for (const char* name : {"int", "big", "float", "exp"}) {
        EXPECT_TRUE(root.Find(name).IsNumber()) << name;
        EXPECT_EQ(library[name].is_number_integer(), root.Find(name).IsInteger()) << name;
        EXPECT_EQ(library[name].get<double>(), root.Find(name).Number()) << name;
        if (library[name].is_number_integer()) {
            EXPECT_EQ(library[name].get<long long>(), root.Find(name).Integer()) << name;
        }
    }
    EXPECT_TRUE(root.Find("yes").IsBoolean());
    EXPECT_TRUE(root.Find("yes").Boolean());
    EXPECT_TRUE(root.Find("no").IsNull());
    EXPECT_EQ(1.0, root.Find("name").Number());  // a name with an escape

    std::vector<std::string> kinds;
    for (JsonView::Value item = root.Find("list").First(); item; item = item.Next()) {
        kinds.push_back(item.IsNumber() ? "number" : item.IsText() ? std::string(item.Text())
                                                  : item.IsArray() ? "array"
                                                  : item.IsObject() ? "object"
                                                                    : "?");
    }
    EXPECT_EQ((std::vector<std::string>{"number", "two", "array", "object"}), kinds);
}

// Numbers past what a double holds exactly are rounded as the runtime's strtod rounds
// them, to the nearest; one too small for a double is 0.
TEST(JsonView, RoundsNumbersAsTheRuntimeDoes) {
    std::vector<std::string> numbers = {"45292.354166666664", "-45324.364583333336", "0.1", "1e-300", "1e-400",
                                        "-1e-400", "4.9e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
                                        "123456789012345678901234567890", "0.30000000000000004", "9007199254740993.0"};
    std::srand(7);
    for (int i = 0; i < 2000; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", std::rand() * 1.0 / RAND_MAX * std::pow(10.0, std::rand() % 40 - 20));
        numbers.push_back(text);
    }
    JsonView view;
    for (const std::string& number : numbers) {
        ASSERT_TRUE(view.Read(number)) << number;
        EXPECT_EQ(std::strtod(number.c_str(), nullptr), view.Root().Number()) << number;
    }
    const std::string tooLarge = "1e400";
    EXPECT_FALSE(view.Read(tooLarge));
}

TEST(JsonView, AMemberNotThereIsNoneAndOfNoKind) {
    const std::string text = "{\"a\": {\"b\": 1}, \"n\": 5}";
    JsonView view;
    ASSERT_TRUE(view.Read(text));
    const JsonView::Value missing = view.Root().Find("b");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.IsNull() || missing.IsNumber() || missing.IsText() || missing.IsObject());
    EXPECT_FALSE(missing.Find("x"));  // nor a container to look into
    EXPECT_FALSE(view.Root().Find("n").Find("x"));
    EXPECT_EQ(0u, missing.Size());
    EXPECT_EQ(1, view.Root().Find("a").Find("b").Integer());
}

// The JSON library keeps the last of members named alike; so does the view.
TEST(JsonView, OfMembersNamedAlikeTheLastCounts) {
    const std::string text = "{\"a\": 1, \"b\": 2, \"a\": \"last\"}";
    JsonView view;
    ASSERT_TRUE(view.Read(text));
    EXPECT_EQ(nlohmann::json::parse(text)["a"], std::string(view.Root().Find("a").Text()));
}

// What the JSON library refuses, the view refuses, and it then holds no value.
TEST(JsonView, RefusesWhatIsNoJson) {
    const std::string good = "{\"x\": 1}";
    JsonView view;
    for (const std::string& text :
         {std::string(), std::string("{\"a\": 1"), std::string("{\"a\" 1}"), std::string("[1,]"),
          std::string("01"), std::string("1e400"), std::string("\"\xC3\""), std::string("\"\xED\xA0\x80\""),
          std::string("\"\\ud800\""), std::string("\"a\tb\""), std::string("{} {}"), std::string("nul")}) {
        ASSERT_TRUE(view.Read(good));
        EXPECT_TRUE(nlohmann::json::parse(text, nullptr, false).is_discarded()) << text;
        EXPECT_FALSE(view.Read(text)) << text;
        EXPECT_FALSE(view.Root()) << text;
    }
}

// Read again and again, a view takes no memory of its own once it has grown: a reader of
// 100,000 sources does not allocate for each.
TEST(JsonView, ReadingAgainReusesItsMemory) {
    auto source = [](int i) {
        return "{\"calendar\": \"1\", \"event\": [\"UID:event-" + std::to_string(i) +
               "\", \"SUMMARY:Planning\\\\, in person\"], \"imported\": {\"start\": 45292.375}}";
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts.push_back(source(i));
    JsonView view;
    ASSERT_TRUE(view.Read(texts[0]));
    const long before = AllocationsMade();
    for (const std::string& text : texts) {
        ASSERT_TRUE(view.Read(text));
        ASSERT_EQ("SUMMARY:Planning\\, in person", view.Root().Find("event").First().Next().Text());
    }
    EXPECT_LE(AllocationsMade() - before, 10);
}

}  // namespace
