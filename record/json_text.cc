#include "record/json_text.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool Repeats(std::string_view name) {
  return name == "ldesc" || name == "log" || name == "command" || name == "exit";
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
    for (const std::string& name : done) seen = seen || name == field.name;
    if (seen) continue;
    done.push_back(field.name);
    if (json.size() > 1) json += ",";
    json += JsonString(field.name) + ":";
    if (!Repeats(field.name)) {
      json += JsonString(field.value);
      continue;
    }
    std::vector<std::string> values;
    for (const std::string& value : entry.All(field.name)) values.push_back(JsonString(value));
    json += JsonArray(values);
  }
  return json + "}";
}
