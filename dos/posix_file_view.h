// ViewFileAt on POSIX: the file mapped, so that its bytes are read where
// the page cache holds them instead of being copied out first. A file cut
// by another process while it is mapped would end the process with SIGBUS
// where the consumer reads past the cut; a handler for the mapping's
// addresses puts zeros there instead and the view reports the cut.
#ifndef KORVEN_DOS_POSIX_FILE_VIEW_H_
#define KORVEN_DOS_POSIX_FILE_VIEW_H_

#include <cstddef>
#include <cstdint>

#include "dos/dos.h"

// Hands [offset, offset + count) of the descriptor's file to use in one
// piece, or through dos's reads (ViewFileByReading) where the file cannot
// be mapped. end: how far the caller's reads may go (the size the file had
// at its open), or -1 for the file's size now.
DosStatus ViewMappedFile(Dos& dos, int fd, std::int64_t end, std::int64_t offset, std::size_t count,
                         const FileViewConsumer& use);

#endif  // KORVEN_DOS_POSIX_FILE_VIEW_H_
