#include "dos/windows_command.h"

#include "dos/cp866.h"
#include "dos/windows_api.h"
#include "dos/windows_status.h"

DosStatus RunThroughCmd(const std::string& command, int& exit_code) {
  exit_code = 0;
  std::wstring wide;
  if (!Cp866ToWide(command, wide)) return kDosFileNotFound;
  // The system's own cmd.exe, never one found in the current directory.
  wchar_t system_directory[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system_directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return DosStatusFromWin32Error(::GetLastError());
  const std::wstring interpreter = std::wstring(system_directory, length) + L"\\cmd.exe";
  // With /s, cmd.exe takes off the outer quotes and runs what is between
  // them exactly as written.
  std::wstring command_line = L"\"" + interpreter + L"\" /s /c \"" + wide + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The standard handles go to the command; Korven's own handles are not
  // inheritable. Console event handlers are not inherited: the command gets
  // the default handling of the break keys back.
  if (!::CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, nullptr, &startup, &process))
    return DosStatusFromWin32Error(::GetLastError());
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const bool known = ::GetExitCodeProcess(process.hProcess, &code);
  const DosStatus status = known ? kDosOk : DosStatusFromWin32Error(::GetLastError());
  ::CloseHandle(process.hProcess);
  exit_code = static_cast<int>(code);
  return status;
}
