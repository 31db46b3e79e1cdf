// The process hooks: command expansion (%1 %2 %%) against a model, and the
// rule that no command runs for a file or area the shell would read as
// more than plain text. Input: the template, a NUL, the file name, a NUL,
// the area tag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "config/run_context.h"
#include "dos/paths.h"
#include "fuzz/fuzz_node.h"
#include "ticket/process_hooks.h"

namespace {

// A "%" starts an escape that ends at "%", "1" or "2"; any other character
// inside it is written as it is.
std::string ModelExpand(const std::string& text, const std::string& file, const std::string& path) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result += text[i];
      continue;
    }
    while (++i < text.size()) {
      const char ch = text[i];
      if (ch == '%' || ch == '1' || ch == '2') {
        result += ch == '%' ? std::string("%") : ch == '1' ? file : path;
        break;
      }
      result += ch;
    }
  }
  return result.substr(0, kShortStringMax);
}

bool ShellReadsAsPlainText(const std::string& value) {
  static constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-+@,=";
  if (!value.empty() && value[0] == '-') return false;
  for (unsigned char ch : value)
    if (ch < 0x80 && kAllowed.find(static_cast<char>(ch)) == std::string_view::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\0');
  const std::size_t second = first == std::string::npos ? first : input.find('\0', first + 1);
  if (second == std::string::npos) return 0;
  ConfinedDos dos;
  SessionLog log(dos);
  auto settings = std::make_unique<Settings>();
  settings->EchosPath = FuzzRoot() + "FILES/";
  settings->Processes[0] = ProcessEntry{"*.*", input.substr(0, first)};
  RunContext run{dos, log, *settings};
  auto ticket = std::make_unique<Ticket>();
  ticket->FileName = input.substr(first + 1, second - first - 1).substr(0, kShortStringMax);
  ticket->Area = input.substr(second + 1).substr(0, kShortStringMax);
  // The ticket check lets no ticket without a file name reach the hooks.
  if (ticket->FileName.empty()) return 0;

  const std::string path =
      ShortPathName(dos, settings->EchosPath + ticket->Area + "/" + ticket->FileName);
  const std::string expanded = ExpandCommand(settings->Processes[0].Command, *ticket, path);
  if (expanded != ModelExpand(settings->Processes[0].Command, ticket->FileName, path)) std::abort();

  RunProcessHooks(run, *ticket, path);
  const bool plain = ShellReadsAsPlainText(ticket->FileName) && ShellReadsAsPlainText(ticket->Area);
  if (dos.commands.size() != (plain ? 1u : 0u)) std::abort();
  if (plain && dos.commands[0] != expanded) std::abort();
  return 0;
}
