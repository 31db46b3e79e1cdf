#include "ticket/testing_ticket.h"

#include "dos/text.h"

TicketNode::TicketNode() : inbound(root / "in/"), echoes(root / "echoes/") {
  MakeDirs(inbound);
  MakeDirs(echoes);
  settings.FilesPath = UpperCp866(inbound);
  settings.EchosPath = UpperCp866(echoes);
  log.SetLogDirectory(root.path());
  log.Open();
}

std::vector<std::string> TicketNode::LogLines() const {
  return CrLfLines(ReadFileBytes(root / "KORVEN.LOG"));
}

std::string TicketNode::WriteInbound(const std::string& name, const std::string& bytes) {
  WriteFileBytes(inbound + name, bytes);
  return inbound + name;
}

std::string CrLfText(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
