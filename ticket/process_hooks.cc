#include "ticket/process_hooks.h"

#include <string_view>

#include "dos/paths.h"
#include "dos/text.h"

namespace {

// Ticket values reach the shell through "%1" and "%2", so only characters
// that /bin/sh reads as plain text may be in them; a leading "-" would turn
// the value into an option of the command it is handed to. The command
// template itself comes from the operator's control file and is trusted.
bool IsPlainShellChar(unsigned char ch) {
  if (ch >= 0x80) return true;
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
    return true;
  }
  return std::string_view("._-+@,=").find(static_cast<char>(ch)) != std::string_view::npos;
}

bool IsPlainShellWord(const std::string& value) {
  if (!value.empty() && value.front() == '-') return false;
  for (char ch : value) {
    if (!IsPlainShellChar(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

// Compares one part (name or extension) position by position over the
// name's length only; after a "*" every remaining position passes.
bool PartMatches(std::string_view mask, std::string_view name) {
  bool star = false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (k >= mask.size()) {
      if (!star) return false;
      continue;
    }
    if (mask[k] == '*') star = true;
    if (!star && mask[k] != '?' && mask[k] != name[k]) return false;
  }
  return true;
}

bool PartsMatch(const PathParts& mask, const PathParts& name) {
  return PartMatches(mask.name, name.name) && PartMatches(mask.extension, name.extension);
}

}  // namespace

bool MaskMatches(const std::string& mask, const std::string& name) {
  return PartsMatch(SplitPath(mask), SplitPath(name));
}

std::string ExpandCommand(const std::string& command_template, const Ticket& ticket,
                          const std::string& stored_path) {
  std::string result;
  bool escape = false;
  for (char ch : command_template) {
    if (!escape) {
      if (ch == '%') {
        escape = true;
      } else {
        result += ch;
      }
      continue;
    }
    if (ch == '%') {
      result += '%';
    } else if (ch == '1') {
      result += ticket.FileName;
    } else if (ch == '2') {
      result += stored_path;
    } else {
      // An unknown sequence keeps the character, drops the "%" and stays an
      // escape: "%x1" gives "x" and the file name, as templates written for
      // this behaviour expect.
      result += ch;
      continue;
    }
    escape = false;
  }
  return Cut(result);
}

void RunProcessHooks(RunContext& run, const Ticket& ticket, const std::string& stored_path) {
  const bool plain = IsPlainShellWord(ticket.FileName) && IsPlainShellWord(ticket.Area);
  // Most of the rows are empty: the name is split once, and a mask only
  // when a row has one.
  const PathParts name = SplitPath(UpperCp866(ticket.FileName));
  const bool empty_mask_matches = PartsMatch(PathParts(), name);
  for (const ProcessEntry& row : run.settings.Processes) {
    const bool matches =
        row.Mask.empty() ? empty_mask_matches : PartsMatch(SplitPath(UpperCp866(row.Mask)), name);
    if (!matches) continue;
    // The operator learns that his command (a virus scan, say) did not run.
    if (!plain) {
      run.log.LogError("Command for " + row.Mask + " NOT executed for file " + ticket.FileName +
                       " of fileecho " + ticket.Area + ": characters unsafe for the shell.");
      continue;
    }
    const std::string command = ExpandCommand(row.Command, ticket, stored_path);
    run.log.LogLine(">>> Executing command \"" + command + "\".");
    // The command may write to the log itself, and may take long: what the
    // run has to say comes first.
    run.log.Flush();
    int exit_code = 0;
    const DosStatus status = run.dos.ExecuteCommand(command, exit_code);
    const int code = status == kDosOk ? exit_code : static_cast<int>(status);
    run.log.LogLine(">>> Exit code: " + IntToText(code) + ".");
  }
}
