// The console side of the Windows host: lines for standard output and error,
// and the console's events. The break keys are ignored for the run; closing
// the console, logging off and shutting down ask the run to stop.
#ifndef KORVEN_DOS_WINDOWS_CONSOLE_H_
#define KORVEN_DOS_WINDOWS_CONSOLE_H_

#include <string>

enum class ConsoleStream { kOutput, kError };

// Writes text (code page 866) and a line end. A console shows the
// characters whatever its code page; a file or a pipe gets the bytes.
void WriteConsoleText(ConsoleStream stream, const std::string& text);

// From now on the break keys are ignored and the other console events set
// the stop request, which this clears. Commands started later get the
// default handling back: handlers are not inherited.
void CatchConsoleEvents();
bool ConsoleStopRequested();
// Waits about milliseconds, less when a stop is asked for meanwhile.
void WaitUnlessStopped(int milliseconds);

#endif  // KORVEN_DOS_WINDOWS_CONSOLE_H_
