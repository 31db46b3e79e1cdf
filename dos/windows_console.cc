#include "dos/windows_console.h"

#include <algorithm>
#include <atomic>

#include "dos/cp866.h"
#include "dos/windows_api.h"

namespace {

// A stop asked for by closing the console, logging off or shutting down.
std::atomic<bool> stop_requested{false};
HANDLE stop_event = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // The break keys are ignored for the whole run, as on DOS.
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  stop_requested = true;
  if (stop_event != nullptr) ::SetEvent(stop_event);
  // The system ends the process as soon as this returns: waiting here gives
  // the run the time the system allows to finish the ticket in hand and
  // end by itself.
  ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void WriteConsoleText(ConsoleStream stream, const std::string& text) {
  HANDLE out =
      ::GetStdHandle(stream == ConsoleStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  std::wstring wide;
  if (::GetConsoleMode(out, &mode) && Cp866ToWide(text + "\r\n", wide)) {
    DWORD written = 0;
    ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string line = text + "\r\n";
  std::size_t done = 0;
  while (done < line.size()) {
    DWORD written = 0;
    if (!::WriteFile(out, line.data() + done, static_cast<DWORD>(line.size() - done), &written,
                     nullptr) ||
        written == 0)
      return;
    done += written;
  }
}

void CatchConsoleEvents() {
  if (stop_event == nullptr) stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  stop_requested = false;
  if (stop_event != nullptr) ::ResetEvent(stop_event);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool ConsoleStopRequested() { return stop_requested; }

void WaitUnlessStopped(int milliseconds) {
  const DWORD wait = static_cast<DWORD>(std::max(milliseconds, 0));
  if (stop_event != nullptr)
    ::WaitForSingleObject(stop_event, wait);
  else
    ::Sleep(wait);
}
