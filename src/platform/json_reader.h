#pragma once
// Reading JSON that comes from outside the program: data assets, settings, input scripts.
//
// ParseJson holds the bytes to the strict grammar and a little more: exactly one value with
// nothing but white space after it (a NUL byte is an error, never an end), each key once in
// its object, every number within a double's range, nesting at most kMaxJsonDepth deep. Any
// fault comes back as a JsonFault, never as an exception, so a reader can say where it is.
//
// The typed readers below then walk the value: each knows its field path from the root
// ("data[1].sprites[0]") and throws a JsonFault naming it when the value is not what the
// reader expects. ReadJson runs a reader over parsed bytes and turns whatever it throws,
// a library exception or running out of memory included, into one line in its own words.
//
//   const JsonReadResult<Words> words = ReadJson<Words>(bytes, [](const JsonNode& root) {
//     return Words{ReadArray(JsonObject(root, {"goodWords"}).Field("goodWords"), ReadString)};
//   });

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/color.h"

namespace lb {

using Json = nlohmann::json;

// Far deeper than any file the game reads, and shallow enough that copying and printing a
// value (both recursive) stay well within the stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

// One step from a value to a member ("level") or an element ([2]).
using JsonPathStep = std::variant<std::string, std::size_t>;
using JsonPath = std::vector<JsonPathStep>;

// "data[1].sprites[0]"; "" for the root. A key that is not a plain name is quoted.
std::string JsonPathText(const JsonPath& path);

// The first fault found in a document.
struct JsonFault {
  JsonPath path;        // where; empty for the document as a whole (a syntax fault)
  std::string message;  // one line, e.g. "expected an integer, found a string"

  // "<path>: <message>", or just the message for the document as a whole.
  std::string Text() const;
};

struct JsonParseResult {
  std::optional<Json> value;  // set when the bytes hold one good document
  JsonFault fault;            // otherwise why not
};

// Never throws. A syntax fault reads "not valid JSON at line L, column C: <what>"; a
// number out of range or a repeated key carries the path where it stands.
JsonParseResult ParseJson(std::string_view bytes);

// A value with the path that led to it, so that every fault says where it is. It refers to
// the document, which must outlive it.
class JsonNode {
 public:
  JsonNode(const Json& value, JsonPath path = {}) : value_(&value), path_(std::move(path)) {}

  const Json& value() const { return *value_; }
  const JsonPath& path() const { return path_; }
  // Element i of an array (i must be in range).
  JsonNode operator[](std::size_t i) const;
  [[noreturn]] void Fail(std::string message) const;

 private:
  const Json* value_;
  JsonPath path_;
};

// An object whose field names are checked against those its record knows, so a misspelt
// name is reported instead of silently leaving a field at its default.
class JsonObject {
 public:
  JsonObject(JsonNode node, std::initializer_list<std::string_view> fields);

  const JsonNode& node() const { return node_; }
  JsonNode Field(std::string_view key) const;  // fails when it is missing
  std::optional<JsonNode> OptionalField(std::string_view key) const;

 private:
  JsonNode node_;
};

// What a value is, for messages: "a string", "an array", a number by its value.
std::string JsonKind(const Json& value);
// Text from a file quoted the JSON way, so a stray line break cannot split a message.
std::string JsonQuoted(std::string_view text);
// "1 channel", "3 channels"; words with another plural give it ("entry", "entries").
std::string CountOf(long n, std::string_view one, std::string_view many = {});

// Typed readers: each fails with the node's path when the value is not of its kind.
std::int32_t ReadInt(const JsonNode& node);  // a whole number in the 32-bit range
bool ReadBool(const JsonNode& node);
std::string ReadString(const JsonNode& node);
double ReadNumber(const JsonNode& node);  // any number (every one parsed is finite)
float ReadFloat(const JsonNode& node);    // a number within a float's range
Color32 ReadHexColor(const JsonNode& node);  // "#RRGGBBAA", or "#RRGGBB" for an opaque colour

template <typename ReadItem>
auto ReadArray(const JsonNode& node, ReadItem readItem) {
  if (!node.value().is_array()) node.Fail("expected an array, found " + JsonKind(node.value()));
  std::vector<std::invoke_result_t<ReadItem, const JsonNode&>> items;
  items.reserve(node.value().size());
  for (std::size_t i = 0; i < node.value().size(); ++i) items.push_back(readItem(node[i]));
  return items;
}

// Either the value read or the fault that stopped it.
template <typename T>
struct JsonReadResult {
  std::optional<T> value;
  JsonFault fault;
};

// The fault of whatever exception a reader threw: a JsonFault as it is, anything else (a
// library fault the reader did not foresee, out of memory) at the root in words of its own.
// Only for use inside a catch block.
JsonFault FaultOfCurrentException();

// Parses bytes and runs read on the root. Never throws.
template <typename T>
JsonReadResult<T> ReadJson(std::string_view bytes, const std::function<T(const JsonNode&)>& read) {
  JsonParseResult parsed = ParseJson(bytes);
  if (!parsed.value) return {std::nullopt, std::move(parsed.fault)};
  try {
    return {read(JsonNode(*parsed.value)), {}};
  } catch (...) {
    return {std::nullopt, FaultOfCurrentException()};
  }
}

}  // namespace lb
