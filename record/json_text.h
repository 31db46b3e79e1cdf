// JSON text for the query commands' --json output.
#ifndef KORVEN_RECORD_JSON_TEXT_H_
#define KORVEN_RECORD_JSON_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

#include "record/record_entry.h"

// text as a JSON string, quotes included. Names may hold any byte: '"', '\'
// and control bytes are escaped, and each byte from 80h up is written as
// the code point of its value (\u0080 to \u00ff), so that the output is
// always valid and the bytes can be had back.
std::string JsonString(std::string_view text);

// An entry as one JSON object: each field a string, or an array of strings
// for the names that may repeat (ldesc, log, command, exit), and for
// forward an array of objects: link, flavour, ticket, state and why.
std::string JsonObject(const RecordEntry& entry);

// Items (JSON values already) as a JSON array.
std::string JsonArray(const std::vector<std::string>& items);

#endif  // KORVEN_RECORD_JSON_TEXT_H_
