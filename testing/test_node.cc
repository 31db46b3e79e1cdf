/*
 * Sets up a node's directory tree, runs the built program in it and reads back what it logged. The
 * constructor makes the two directories that the later calls write into. RunProgram works through
 * a shell and leaves the output in console, while LogLines and RunLines read the log file anew at
 * each call. SessionNode opens a log in the same root for steps run in process.
 */
#include "testing/test_node.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>
#include <filesystem>

#include "crc/crc32.h"
#include "dos/text.h"

TestNode::TestNode() {
  MakeDirs(in());
  MakeDirs(files());
}

void TestNode::WriteControlFile(const std::string& misc, const std::string& processes,
                                const std::string& links) {
  std::string text = "; test node\r\n[Paths]\r\nLogPath " + root() + "\r\nFilesPath " +
                     in().substr(0, in().size() - 1) + "\r\nEchosPath " + files() + "\r\n";
  text += "[Misc]\r\n" + misc;
  if (!links.empty()) text += "[Links]\r\n" + links;
  if (!processes.empty()) text += "[Processes]\r\n" + processes;
  WriteFileBytes(root() + "KORVEN.CTL", text);
}

void TestNode::AddTicket(const std::string& ticket_name, const std::vector<std::string>& lines,
                         const std::string& line_end) {
  WriteFileBytes(in() + ticket_name, JoinLines(lines, line_end));
}

std::string TestNode::AddFile(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(in() + name, bytes);
  return in() + name;
}

std::string TestNode::InstallProgram() const {
  const std::string program = root() + kProgramFile;
  // copy_file throws when the target exists, so this check lets RunProgram be called repeatedly on
  // one node.
  if (!PathExists(program)) std::filesystem::copy_file(KORVEN_BINARY, program);
  return program;
}

int TestNode::RunProgram(const std::string& arguments) {
  const std::string program = InstallProgram();
#ifdef _WIN32
  // cmd.exe runs it; its exit code is the program's.
  std::string command = "cd /d \"" + root() + "\" && \"" + program + "\" " + arguments + " 2>&1";
  FILE* pipe = ::_popen(command.c_str(), "r");
#else
  std::string command = "cd " + root() + " && " + program + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
#endif
  console.clear();
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) console.append(buffer, n);
#ifdef _WIN32
  return ::_pclose(pipe);
#else
  int status = ::pclose(pipe);
  // pclose returns a wait status, not the exit code: on Linux, exit code 3 arrives as 768.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::vector<std::string> TestNode::LogLines() const {
  return CrLfLines(ReadFileBytes(root() + "KORVEN.LOG"));
}

std::vector<std::string> TestNode::RunLines() const {
  std::vector<std::string> lines = LogLines();
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "---") start = i;
  std::vector<std::string> run;
  // Skips the last separator and the start line after it, and stops before the end line: with
  // "---" at index 4 of 9 lines, it takes 6 and 7. Testing i + 1 avoids size() - 1, which would
  // wrap on an empty log.
  for (std::size_t i = start + 2; i + 1 < lines.size(); ++i) run.push_back(lines[i]);
  return run;
}

SessionNode::SessionNode() {
  settings.FilesPath = UpperCp866(in());
  settings.EchosPath = UpperCp866(files());
  log.SetLogDirectory(root());
  log.Open();
}

#ifdef _WIN32
// The redirection first, so that cmd.exe neither keeps a space before it nor
// takes a last digit of words for a handle number.
std::string AppendHook(const std::string& words, const std::string& file) {
  return ">>" + file + " echo " + words;
}

std::string TouchHook(const std::string& file) { return "type nul >>" + file; }
#else
// The space before >> keeps sh from taking a last digit of words for a descriptor number.
std::string AppendHook(const std::string& words, const std::string& file) {
  return "echo " + words + " >> " + file;
}

std::string TouchHook(const std::string& file) { return "touch " + file; }
#endif

std::string TicketCrc(const std::string& bytes) {
  // Crc32Block returns the bare register, so the final inversion happens here; empty bytes give
  // 00000000.
  std::uint32_t crc = ~Crc32Block(0xFFFFFFFFu, bytes.data(), bytes.size());
  char text[9];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}
