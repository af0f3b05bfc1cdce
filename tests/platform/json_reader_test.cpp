// The one way the game reads outside JSON: bytes that are not exactly one well-formed
// document with each key once and every number in range give one line saying where and
// what is wrong, never an exception, and the typed readers name the field they stopped at.

#include "platform/json_reader.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

namespace lb {
namespace {

// Drives ParseJson and ReadJson with literal input and compares complete fault texts, so rewording
// a message in the reader fails a row here. A BadBytes row must leave the result without a value
// and with exactly the row's fault, while a second table checks documents that must parse to a
// given value. The last test runs small callbacks over one shared document, where the fault comes
// either from a typed reader or from an exception the callback lets escape.
struct BadBytes {
  const char* name;
  // Held as std::string, not a C string, because some rows carry a NUL byte in the middle.
  std::string bytes;
  std::string fault;  // the whole fault text
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the object's
// contents.
void PrintTo(const BadBytes& c, std::ostream* out) { *out << c.name; }

// Nested(3) is "[[[]]]": depth counts the brackets, and the innermost array is empty.
std::string Nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

// The path after stepping into the first element depth times, so 2 gives "[0][0]".
std::string PathOfDepth(int depth) {
  std::string path;
  for (int i = 0; i < depth; ++i) path += "[0]";
  return path;
}

class ParseJsonRefuses : public testing::TestWithParam<BadBytes> {};

TEST_P(ParseJsonRefuses, WithOneLineSayingWhereAndWhat) {
  const BadBytes& c = GetParam();
  JsonParseResult result;
  ASSERT_NO_THROW(result = ParseJson(c.bytes));
  // The streamed dump() is evaluated only when the check fails, that is, when there is a value to
  // dereference.
  EXPECT_FALSE(result.value) << result.value->dump();
  EXPECT_EQ(result.fault.Text(), c.fault);
  // Guards the table itself: a row whose expected text had copied the JSON library's exception
  // prefix would pass the comparison above but fail here.
  EXPECT_EQ(result.fault.Text().find("json.exception"), std::string::npos);
}

// Lines and columns count from 1: in the first row the second comma is the tenth character. Rows
// with a NUL pass an explicit length, since a plain literal would end at that byte. In
// NestedTooDeep the outermost array has an empty path, so the first array past the limit sits
// kMaxJsonDepth steps down. Names become part of the test names, so keep them unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ParseJsonRefuses,
    testing::Values(
        BadBytes{"SyntaxFault", "{\"a\": [1,, 2]}", "not valid JSON at line 1, column 10: unexpected ','; expected '[', '{', or a literal"},
        BadBytes{"SyntaxFaultOnALaterLine", "{\n  \"a\": tru\n}", "not valid JSON at line 2, column 11: invalid literal"},
        BadBytes{"Empty", "", "not valid JSON at line 1, column 1: unexpected end of input; expected '[', '{', or a literal"},
        BadBytes{"SecondValueAfterTheFirst", "[1] [2]", "not valid JSON at line 1, column 5: unexpected '['; expected end of input"},
        BadBytes{"AnythingAfterANulByte", std::string("[1]\0[2]", 7), "not valid JSON at line 1, column 4: a NUL byte"},
        BadBytes{"NulByteOnALaterLine", std::string("[1,\n 2\0]", 8), "not valid JSON at line 2, column 3: a NUL byte"},
        BadBytes{"NumberBeyondADouble", "{\"t\": 1e400}", "t: the number 1e400 is out of range"},
        BadBytes{"NegativeNumberBeyondADouble", "[0, -1e400]", "[1]: the number -1e400 is out of range"},
        BadBytes{"FourHundredDigitInteger", "{\"level\": " + std::string(400, '9') + "}",
                 "level: the number 999999999999999999999999... (400 characters) is out of range"},
        BadBytes{"NumberDeepInside", "{\"data\": [{\"sprites\": [\"a\"]}, {\"level\": 1e999}]}",
                 "data[1].level: the number 1e999 is out of range"},
        BadBytes{"KeyTwice", "{\"a\": 1, \"b\": 2, \"a\": 3}", "the key \"a\" appears twice"},
        BadBytes{"KeyTwiceDeepInside", "{\"list\": [{}, {\"x\": {}, \"x\": []}]}", "list[1]: the key \"x\" appears twice"},
        BadBytes{"KeyThatIsNoPlainName", "{\"a b\": {\"c\": 1, \"c\": 1}}", "[\"a b\"]: the key \"c\" appears twice"},
        BadBytes{"NestedTooDeep", Nested(kMaxJsonDepth + 1),
                 PathOfDepth(kMaxJsonDepth) + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"},
        BadBytes{"BrokenUtf8", "[\"\xff\"]", "not valid JSON at line 1, column 3: invalid string: ill-formed UTF-8 byte"}),
    [](const testing::TestParamInfo<BadBytes>& info) { return std::string(info.param.name); });

// The last row sits exactly at kMaxJsonDepth, the partner of the refused row one level deeper.
// Twenty nines exceed the largest unsigned 64-bit integer, 18446744073709551615, so that value is
// expected as a double.
TEST(ParseJson, TakesEveryWellFormedDocument) {
  const struct {
    std::string bytes;
    Json expected;
  } cases[] = {
      {"  {\"a\": [1, -2, 2.5, \"x\", null, true], \"b\": {}}\r\n\t",
       Json{{"a", {1, -2, 2.5, "x", nullptr, true}}, {"b", Json::object()}}},
      {"1.7e308", 1.7e308},
      {"1e-400", 0.0},  // too small to tell from 0 is still a number
      {"[" + std::string(20, '9') + "]", Json::array({99999999999999999999.0})},
      {"\xEF\xBB\xBF[1]", Json::array({1})},
      {"{\"a\": {\"k\": 1}, \"b\": {\"k\": 2}}", Json{{"a", {{"k", 1}}}, {"b", {{"k", 2}}}}},  // the same key in two objects
      {Nested(kMaxJsonDepth), Json::parse(Nested(kMaxJsonDepth))},
  };
  for (const auto& c : cases) {
    // Cut to 40 bytes to keep the deeply nested row's trace short.
    SCOPED_TRACE(c.bytes.substr(0, 40));
    const JsonParseResult result = ParseJson(c.bytes);
    ASSERT_TRUE(result.value) << result.fault.Text();
    EXPECT_EQ(*result.value, c.expected);
  }
}

// The document's n is one above the largest 32-bit int, 2147483647, and its f fits a double but
// not a float. Each JsonObject call on the root names all its fields, because an unlisted one is
// itself a fault, as the "zz" row shows; the missing-field row also lists "m" so that its absence
// is what gets reported.
TEST(ReadJson, TypedReadersNameTheFieldTheyStoppedAt) {
  const std::string document = R"({"n": 2147483648, "s": 5, "f": 1e300, "list": [1, "two"], "o": {"a": 1, "zz": 2}})";
  const struct {
    const char* name;
    // One signature serves all rows, so readers of strings, arrays and floats cast their result to
    // int.
    std::function<int(const JsonNode&)> read;
    std::string fault;
  } cases[] = {
      {"integer out of range", [](const JsonNode& root) { return ReadInt(JsonObject(root, {"n", "s", "f", "list", "o"}).Field("n")); },
       "n: 2147483648 is outside the 32-bit integer range"},
      {"string expected", [](const JsonNode& root) { return int(ReadString(*JsonObject(root, {"n", "s", "f", "list", "o"}).OptionalField("s")).size()); },
       "s: expected a string, found 5"},
      {"element of the wrong type",
       [](const JsonNode& root) {
         const JsonNode list = *JsonObject(root, {"n", "s", "f", "list", "o"}).OptionalField("list");
         return int(ReadArray(list, ReadInt).size());
       },
       "list[1]: expected an integer, found a string"},
      {"float out of range", [](const JsonNode& root) { return int(ReadFloat(*JsonObject(root, {"n", "s", "f", "list", "o"}).OptionalField("f"))); },
       "f: 1e+300 is out of range"},
      {"unknown field", [](const JsonNode& root) { return ReadInt(JsonObject(*JsonObject(root, {"n", "s", "f", "list", "o"}).OptionalField("o"), {"a"}).Field("a")); },
       "o: unknown field \"zz\" (known fields: a)"},
      {"missing field", [](const JsonNode& root) { return ReadInt(JsonObject(root, {"n", "s", "f", "list", "o", "m"}).Field("m")); },
       "missing field \"m\""},
      {"a library fault the reader did not foresee", [](const JsonNode& root) { return root.value().at("nothing").get<int>(); },
       "cannot be read: key 'nothing' not found"},
      {"out of memory", [](const JsonNode&) -> int { throw std::bad_alloc(); }, "too large to read (out of memory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JsonReadResult<int> result;
    ASSERT_NO_THROW(result = ReadJson<int>(document, c.read));
    EXPECT_FALSE(result.value);
    EXPECT_EQ(result.fault.Text(), c.fault);
  }
  // Only the first list element is read, so the string after it, which ReadInt refuses above,
  // causes no fault here.
  const JsonReadResult<int> good = ReadJson<int>(document, [](const JsonNode& root) {
    return ReadInt(JsonObject(root, {"n", "s", "f", "list", "o"}).Field("list")[0]);
  });
  // Comparing the optional itself keeps a failed read from being dereferenced and lets its fault
  // be printed.
  EXPECT_EQ(good.value, 1) << good.fault.Text();
}

}  // namespace
}  // namespace lb
