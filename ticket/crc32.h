// CRC-32 (reflected polynomial EDB88320h) of files, without final inversion.
#ifndef KORVEN_TICKET_CRC32_H_
#define KORVEN_TICKET_CRC32_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos.h"

extern const std::array<std::uint32_t, 256> Crc32Table;

// One table step: the reference every faster path is held against.
std::uint32_t Crc32Update(std::uint8_t byte, std::uint32_t crc);
// Folds data into crc, as Crc32Update byte after byte would.
std::uint32_t Crc32Block(std::uint32_t crc, const void* data, std::size_t count);
// The register of a whole file, starting at FFFFFFFFh, read through a
// read-only open that never follows a link. status, when given, is kDosOk
// when the file was read to its end as an ordinary file; otherwise the
// failing open's or read's status (kDosAccessDenied for a link, a directory
// or a device), and the file has no CRC: the register is then FFFFFFFFh,
// which the caller must not compare.
std::uint32_t FileCrc32(Dos& dos, const std::string& path, DosStatus* status = nullptr);

#endif  // KORVEN_TICKET_CRC32_H_
