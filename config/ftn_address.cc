#include "config/ftn_address.h"

#include <string>

namespace {

constexpr std::size_t kMaxDigits = 5;
constexpr std::uint32_t kMaxNumber = 65535;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool IsDomainCharacter(char ch) {
  return IsDigit(ch) || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '-' ||
         ch == '_' || ch == '.';
}

// Reads the number at the front of text and cuts it off; false when text
// does not begin with one that fits.
bool TakeNumber(std::string_view& text, std::uint16_t& number) {
  std::size_t digits = 0;
  std::uint32_t value = 0;
  while (digits < text.size() && IsDigit(text[digits])) {
    if (digits == kMaxDigits) return false;
    value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || value > kMaxNumber) return false;
  number = static_cast<std::uint16_t>(value);
  text.remove_prefix(digits);
  return true;
}

// Cuts separator off the front of text; false when text does not begin with it.
bool TakeSeparator(std::string_view& text, char separator) {
  if (text.empty() || text.front() != separator) return false;
  text.remove_prefix(1);
  return true;
}

bool IsDomain(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text)
    if (!IsDomainCharacter(ch)) return false;
  return true;
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  FtnAddress address;
  if (!TakeNumber(text, address.zone) || address.zone == 0 || !TakeSeparator(text, ':') ||
      !TakeNumber(text, address.net) || !TakeSeparator(text, '/') ||
      !TakeNumber(text, address.node)) {
    return std::nullopt;
  }
  if (TakeSeparator(text, '.') && !TakeNumber(text, address.point)) return std::nullopt;
  const bool whole = TakeSeparator(text, '@') ? IsDomain(text) : text.empty();
  if (!whole) return std::nullopt;
  return address;
}

std::string FtnAddressText(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}
