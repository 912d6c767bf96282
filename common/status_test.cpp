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

TEST(Status, EveryFailureHasAKindThatCallersDecideOn) {
  struct Case {
    const char* name;
    Status status;
    StatusKind kind;
    int error_number;
  };
  const Case cases[] = {
      {"ok", Status(), StatusKind::ok, 0},
      {"error without a number", Status::error("bad record"), StatusKind::bad_input, 0},
      {"error with a number", Status::error("cannot read", EIO), StatusKind::io, EIO},
      {"io", Status::io("short read"), StatusKind::io, 0},
      {"io with a number", Status::io("cannot write", ENOSPC), StatusKind::io, ENOSPC},
      {"system_error", Status::system_error("cannot open", "a", EACCES), StatusKind::io, EACCES},
      {"bad_input", Status::bad_input("title over 255 bytes"), StatusKind::bad_input, 0},
      {"usage", Status::usage("unknown option '--x'"), StatusKind::usage, 0},
      {"cancelled", Status::cancelled("stopped"), StatusKind::cancelled, 0},
      {"not_found", Status::not_found("no entries"), StatusKind::not_found, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.kind(), c.kind);
    EXPECT_TRUE(c.status.is(c.kind));
    EXPECT_EQ(c.status.ok(), c.kind == StatusKind::ok);
    EXPECT_EQ(static_cast<bool>(c.status), c.kind == StatusKind::ok);
    EXPECT_EQ(c.status.error_number(), c.error_number);
    EXPECT_EQ(c.status.message().empty(), c.kind == StatusKind::ok);
  }
  errno = 0;
  EXPECT_TRUE(Status::from_errno("cannot write", "moj.xv1").is(StatusKind::io));
}

}  // namespace
}  // namespace xv
