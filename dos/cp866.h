// Code page 866, Korven's own text, and the UTF-16 the Windows host speaks.
// The table is built in, so names mean the same whatever code pages the
// system has installed.
#ifndef KORVEN_DOS_CP866_H_
#define KORVEN_DOS_CP866_H_

#include <string>
#include <string_view>

// Every byte has its character, so only a NUL fails: it would end the text
// early on the way to the system. wide is left unchanged on failure.
bool Cp866ToWide(std::string_view text, std::wstring& wide);
// Fails, leaving text unchanged, when a character has no byte in code page
// 866 (a name in another script, an unpaired surrogate).
bool WideToCp866(std::wstring_view wide, std::string& text);

// As WideToCp866, with "?" for each character that has no byte: for texts
// shown or handed on, never for names looked up.
std::string LossyCp866(std::wstring_view wide);

#endif  // KORVEN_DOS_CP866_H_
