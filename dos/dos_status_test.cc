#include "dos/dos_status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The words a log line gives for the host's refusals an operator can put right.
TEST(DosStatusTest, ReasonsInWords) {
  const struct {
    DosStatus status;
    const char* reason;
  } cases[] = {
      {kDosDiskFull, "disk full"},
      {kDosAccessDenied, "permission denied"},
      {kDosWriteProtect, "read-only file system"},
      {kDosPathNotFound, "no such directory"},
      {kDosReadFault, "input/output error"},
      {kDosGeneralFailure, "DOS error 31"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosStatusReason(c.status), c.reason) << c.status;
}

#ifndef _WIN32
// A read-only file system has a code of its own; the rest keep theirs.
TEST(DosStatusTest, ErrnoValues) {
  const struct {
    int error_number;
    DosStatus status;
  } cases[] = {
      {EROFS, kDosWriteProtect},  {ENOSPC, kDosDiskFull},    {EDQUOT, kDosDiskFull},
      {EACCES, kDosAccessDenied}, {EPERM, kDosAccessDenied}, {ENOENT, kDosFileNotFound},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosStatusFromErrno(c.error_number), c.status) << c.error_number;
}
#endif

}  // namespace
