#include "platform/json_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <limits>
#include <new>

namespace lb {

namespace {

bool IsPlainName(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Library texts may quote the bytes they stopped at; keep a message one printable line.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  return text;
}

// nlohmann's own tag ("[json.exception.parse_error.101] ") says nothing to an author.
std::string Untagged(std::string text) {
  if (text.starts_with("[json.exception.")) {
    if (const size_t end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

// A number as the author wrote it, cut short when it runs on (a 400-digit integer).
std::string NumberText(const std::string& text) {
  constexpr size_t kShown = 24;
  if (text.size() <= kShown) return text;
  return text.substr(0, kShown) + "... (" + std::to_string(text.size()) + " characters)";
}

// Builds the document from the parser's events, refusing what the plain DOM parser lets
// through: repeated keys (it keeps the last), numbers beyond a double (it throws), and
// nesting deep enough to exhaust the stack of the recursive operations on the result.
class StrictBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(number_integer_t value) { return Add(value); }
  bool number_unsigned(number_unsigned_t value) { return Add(value); }
  bool number_float(number_float_t value, const string_t& text) {
    if (!std::isfinite(value)) return Stop(PathOfNext(), "the number " + NumberText(text) + " is out of range");
    return Add(value);
  }
  bool string(string_t& value) { return Add(std::move(value)); }
  bool binary(binary_t& value) { return Add(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_array() { return Close(); }
  bool key(string_t& name) {
    if (open.back().value->contains(name)) return Stop(PathOfOpen(), "the key " + JsonQuoted(name) + " appears twice");
    open.back().key = std::move(name);
    return true;
  }
  bool parse_error(std::size_t position, const std::string& lastToken, const Json::exception& error) {
    // The parser checks a number's range itself and reports it here.
    if (dynamic_cast<const Json::out_of_range*>(&error))
      return Stop(PathOfNext(), "the number " + NumberText(lastToken) + " is out of range");
    // "...parse error at line 2, column 18: syntax error while parsing value - unexpected
    // ','; last read: '...'": the part after the dash says what was wrong; the line and
    // column are worked out here (the library's count the line break it stopped after as
    // a new line), and what it last read can be a whole long string, so it is left out.
    std::string what = Untagged(error.what());
    if (const size_t dash = what.find(" - "); dash != std::string::npos) {
      what.erase(0, dash + 3);
    } else if (const size_t at = what.find("parse error at "); at != std::string::npos) {
      if (const size_t colon = what.find(": ", at); colon != std::string::npos) what.erase(0, colon + 2);
    }
    if (const size_t lastRead = what.find("; last read"); lastRead != std::string::npos) what.erase(lastRead);
    return Stop({}, "not valid JSON at " + LineAndColumn(position) + ": " + Printable(what));
  }

  // Of the last byte read, counting from 1.
  std::string LineAndColumn(size_t bytesRead) const {
    const size_t at = std::min(bytesRead == 0 ? 0 : bytesRead - 1, text.size());
    const std::string_view before = text.substr(0, at);
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lineStart = before.rfind('\n');
    const size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

  std::string_view text;  // the bytes being parsed
  Json root;
  std::optional<JsonFault> fault;

 private:
  struct Container {
    Json* value;
    JsonPathStep step;  // how its parent reached it
    std::string key;    // an object's key awaiting its value
  };

  // Where the next value lands: an array's next element, or the member of the key just read.
  JsonPathStep NextStep() const {
    const Container& top = open.back();
    if (top.value->is_array()) return top.value->size();
    return top.key;
  }

  JsonPath PathOfOpen() const {
    JsonPath path;
    for (size_t i = 1; i < open.size(); ++i) path.push_back(open[i].step);
    return path;
  }

  JsonPath PathOfNext() const {
    JsonPath path = PathOfOpen();
    if (!open.empty()) path.push_back(NextStep());
    return path;
  }

  Json* Place(Json&& value) {
    if (open.empty()) {
      root = std::move(value);
      return &root;
    }
    Container& top = open.back();
    if (top.value->is_array()) {
      top.value->push_back(std::move(value));
      return &top.value->back();
    }
    Json& member = (*top.value)[top.key];
    member = std::move(value);
    return &member;
  }

  bool Add(Json&& value) {
    Place(std::move(value));
    return true;
  }

  bool Open(Json&& container) {
    if (open.size() >= kMaxJsonDepth)
      return Stop(PathOfNext(), "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    JsonPathStep step = open.empty() ? JsonPathStep{} : NextStep();
    Json* placed = Place(std::move(container));
    open.push_back({placed, std::move(step), {}});
    return true;
  }

  bool Close() {
    open.pop_back();
    return true;
  }

  bool Stop(JsonPath path, std::string message) {
    if (!fault) fault = JsonFault{std::move(path), std::move(message)};
    return false;
  }

  std::vector<Container> open;
};

}  // namespace

std::string JsonPathText(const JsonPath& path) {
  std::string text;
  for (const JsonPathStep& step : path) {
    if (const std::size_t* index = std::get_if<std::size_t>(&step)) {
      text += "[" + std::to_string(*index) + "]";
      continue;
    }
    const std::string& key = std::get<std::string>(step);
    if (!IsPlainName(key))
      text += "[" + JsonQuoted(key) + "]";
    else
      text += (text.empty() ? "" : ".") + key;
  }
  return text;
}

std::string JsonFault::Text() const {
  const std::string where = JsonPathText(path);
  return where.empty() ? message : where + ": " + message;
}

JsonParseResult ParseJson(std::string_view bytes) {
  StrictBuilder builder;
  builder.text = bytes;
  // The parser takes a NUL byte for the end of the text and would ignore whatever follows.
  if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    return {std::nullopt, JsonFault{{}, "not valid JSON at " + builder.LineAndColumn(nul + 1) + ": a NUL byte"}};
  try {
    const bool parsed = Json::sax_parse(bytes.begin(), bytes.end(), &builder, Json::input_format_t::json,
                                        /*strict=*/true);
    if (!parsed || builder.fault)
      return {std::nullopt, builder.fault.value_or(JsonFault{{}, "not valid JSON"})};
    return {std::move(builder.root), {}};
  } catch (...) {
    return {std::nullopt, FaultOfCurrentException()};
  }
}

JsonNode JsonNode::operator[](std::size_t i) const {
  JsonPath path = path_;
  path.push_back(i);
  return JsonNode((*value_)[i], std::move(path));
}

void JsonNode::Fail(std::string message) const { throw JsonFault{path_, std::move(message)}; }

JsonObject::JsonObject(JsonNode node, std::initializer_list<std::string_view> fields) : node_(std::move(node)) {
  if (!node_.value().is_object()) node_.Fail("expected an object, found " + JsonKind(node_.value()));
  for (const auto& [key, value] : node_.value().items()) {
    if (std::find(fields.begin(), fields.end(), key) != fields.end()) continue;
    std::string known;
    for (std::string_view field : fields) known += (known.empty() ? "" : ", ") + std::string(field);
    node_.Fail("unknown field " + JsonQuoted(key) + " (known fields: " + known + ")");
  }
}

JsonNode JsonObject::Field(std::string_view key) const {
  std::optional<JsonNode> field = OptionalField(key);
  if (!field) node_.Fail("missing field " + JsonQuoted(key));
  return *field;
}

std::optional<JsonNode> JsonObject::OptionalField(std::string_view key) const {
  const auto it = node_.value().find(std::string(key));
  if (it == node_.value().end()) return std::nullopt;
  JsonPath path = node_.path();
  path.emplace_back(std::string(key));
  return JsonNode(*it, std::move(path));
}

std::int32_t ReadInt(const JsonNode& node) {
  const Json& value = node.value();
  if (!value.is_number_integer()) node.Fail("expected an integer, found " + JsonKind(value));
  using Limits = std::numeric_limits<std::int32_t>;
  // nlohmann keeps every non-negative integer unsigned.
  const bool inRange = value.is_number_unsigned()
                           ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max())
                           : value.get<std::int64_t>() >= Limits::min() && value.get<std::int64_t>() <= Limits::max();
  if (!inRange) node.Fail(value.dump() + " is outside the 32-bit integer range");
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

bool ReadBool(const JsonNode& node) {
  if (!node.value().is_boolean()) node.Fail("expected true or false, found " + JsonKind(node.value()));
  return node.value().get<bool>();
}

std::string ReadString(const JsonNode& node) {
  if (!node.value().is_string()) node.Fail("expected a string, found " + JsonKind(node.value()));
  return node.value().get<std::string>();
}

double ReadNumber(const JsonNode& node) {
  if (!node.value().is_number()) node.Fail("expected a number, found " + JsonKind(node.value()));
  const double number = node.value().get<double>();
  // ParseJson lets no other through; a value built in code might hold one.
  if (!std::isfinite(number)) node.Fail("expected a finite number");
  return number;
}

Color32 ReadHexColor(const JsonNode& node) {
  const std::string text = ReadString(node);
  const bool wellFormed = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                          std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); });
  if (!wellFormed) node.Fail(JsonQuoted(text) + " is not a colour (write \"#RRGGBBAA\" or \"#RRGGBB\")");
  const auto byte = [&](size_t at) { return static_cast<std::uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16)); };
  return {byte(1), byte(3), byte(5), text.size() == 9 ? byte(7) : std::uint8_t{255}};
}

float ReadFloat(const JsonNode& node) {
  const double number = ReadNumber(node);
  if (std::abs(number) > std::numeric_limits<float>::max()) node.Fail(node.value().dump() + " is out of range");
  return static_cast<float>(number);
}

std::string JsonKind(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::binary: return "binary data";
    default: return value.dump();  // a number says most by its value
  }
}

std::string JsonQuoted(std::string_view text) {
  // Replacing keeps a name that is not UTF-8 (a file name, say) printable instead of throwing.
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CountOf(long n, std::string_view one, std::string_view many) {
  if (n == 1) return "1 " + std::string(one);
  return std::to_string(n) + " " + (many.empty() ? std::string(one) + "s" : std::string(many));
}

JsonFault FaultOfCurrentException() {
  try {
    throw;
  } catch (const JsonFault& fault) {
    return fault;
  } catch (const std::bad_alloc&) {
    return {{}, "too large to read (out of memory)"};
  } catch (const Json::exception& error) {
    return {{}, "cannot be read: " + Printable(Untagged(error.what()))};
  } catch (const std::exception& error) {
    return {{}, "cannot be read: " + Printable(error.what())};
  } catch (...) {
    return {{}, "cannot be read"};
  }
}

}  // namespace lb
