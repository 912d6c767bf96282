#include "common/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace xv {
namespace {

TEST(Status, CarriesTheMessageAndTheErrorNumberOfTheFailedCall) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.error_number(), 0);

  const Status plain = Status::error("x.xv1 is empty");
  EXPECT_FALSE(plain.ok());
  EXPECT_EQ(plain.message(), "x.xv1 is empty");
  EXPECT_EQ(plain.error_number(), 0);

  const Status full = Status::system_error("cannot write", "out.xv2", ENOSPC);
  EXPECT_EQ(full.message(), std::string("cannot write out.xv2: ") + std::strerror(ENOSPC));
  EXPECT_EQ(full.error_number(), ENOSPC);
}

TEST(Status, FromErrnoKeepsTheNumberWhateverRunsAfterIt) {
  errno = EACCES;
  const Status status = Status::from_errno("cannot open", "lexon.mdb");
  errno = ENOENT;  // a later call (a close, an unlink) changes errno
  EXPECT_EQ(status.error_number(), EACCES);
  EXPECT_EQ(status.message(), std::string("cannot open lexon.mdb: ") + std::strerror(EACCES));

  errno = 0;  // a stream that failed without a system call failing now
  EXPECT_EQ(Status::from_errno("cannot write", "moj.xv1").error_number(), EIO);
}

}  // namespace
}  // namespace xv
