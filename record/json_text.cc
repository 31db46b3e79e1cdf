/*
 * Turns record entries into JSON text. JsonObject walks the fields in order and writes each name
 * once, passing single values through JsonString and gathering repeated ones for JsonArray, with
 * forwards split up by ForwardObject first.
 */
#include "record/json_text.h"

#include <iterator>

namespace {

constexpr char kHex[] = "0123456789abcdef";

// These names become arrays even when the entry has one value, so a reader of the JSON meets the
// same type each time.
bool Repeats(std::string_view name) {
  return name == "ldesc" || name == "log" || name == "command" || name == "exit" ||
         name == "forward";
}

// A forward's "LINK FLAVOUR TICKET STATE [WHY]" as an object; "-" stands
// for an empty word.
std::string ForwardObject(std::string_view value) {
  static constexpr const char* kNames[] = {"link", "flavour", "ticket", "state", "why"};
  std::string json = "{";
  std::size_t i = 0;
  while (i < std::size(kNames) && !value.empty()) {
    // The last name takes all that is left, spaces included: after four words, "no route" becomes
    // one "why". Words missing at the end give no member at all.
    const std::size_t space = i + 1 == std::size(kNames) ? value.npos : value.find(' ');
    std::string_view word = value.substr(0, space);
    value = space == value.npos ? std::string_view() : value.substr(space + 1);
    json += std::string(i == 0 ? "" : ",") + JsonString(kNames[i]) + ":" +
            JsonString(word == "-" ? std::string_view() : word);
    ++i;
  }
  return json + "}";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      json += '\\';
      json += ch;
    } else if (byte < 0x20 || byte >= 0x7f) {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 15];
    } else {
      json += ch;
    }
  }
  return json + "\"";
}

std::string JsonArray(const std::vector<std::string>& items) {
  std::string json = "[";
  for (std::size_t i = 0; i < items.size(); ++i) json += (i == 0 ? "" : ",") + items[i];
  return json + "]";
}

std::string JsonObject(const RecordEntry& entry) {
  std::string json = "{";
  std::vector<std::string> done;
  for (const RecordField& field : entry.fields) {
    bool seen = false;
    // A later field of the same name is skipped: an array already took its value through All, and
    // for any other name only the first value is written.
    for (const std::string& name : done) seen = seen || name == field.name;
    if (seen) continue;
    done.push_back(field.name);
    // More than the opening brace means that a member stands before this one.
    if (json.size() > 1) json += ",";
    json += JsonString(field.name) + ":";
    if (!Repeats(field.name)) {
      json += JsonString(field.value);
      continue;
    }
    std::vector<std::string> values;
    for (const std::string& value : entry.All(field.name))
      values.push_back(field.name == "forward" ? ForwardObject(value) : JsonString(value));
    json += JsonArray(values);
  }
  return json + "}";
}
