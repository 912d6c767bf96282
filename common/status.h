// The result of an operation that can fail: ok, or a message for the user
// that names what failed (a file, a record, a limit), and, when a system call
// failed, its error number.
//
// The error number is captured at the call that failed: Status::from_errno()
// reads errno right after it, before any other code (an fclose, an unlink, a
// destructor, a thread join) can overwrite it, and the number then travels
// in the Status. Callers decide on it (error_number() == ENOSPC, say) instead
// of reading errno again later.
//
// A failed Status also has a kind, which says what sort of failure it is, so
// that a caller decides on the kind (retry, exit status, which words) and
// never on the wording of the message:
//   io         a system call failed (the error number says which), or a file
//              could not be read or written for a reason of its own
//   bad_input  the data is wrong: a malformed file, a record over a limit
//   usage      the caller asked for something that cannot be done: a wrong
//              command line, a label too long
//   cancelled  the work was stopped on request
//   not_found  what was looked for is not there (a lookup with no entries)
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace xv {

enum class StatusKind { ok, io, bad_input, usage, cancelled, not_found };

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok

  // A failure described by `message`; `error_number` is the errno behind it,
  // 0 when no system call failed. Its kind is io with an error number,
  // bad_input without one.
  static Status error(std::string message, int error_number = 0) {
    return Status(error_number != 0 ? StatusKind::io : StatusKind::bad_input, std::move(message),
                  error_number);
  }
  static Status io(std::string message, int error_number = 0) {
    return Status(StatusKind::io, std::move(message), error_number);
  }
  static Status bad_input(std::string message) {
    return Status(StatusKind::bad_input, std::move(message), 0);
  }
  static Status usage(std::string message) {
    return Status(StatusKind::usage, std::move(message), 0);
  }
  static Status cancelled(std::string message) {
    return Status(StatusKind::cancelled, std::move(message), 0);
  }
  static Status not_found(std::string message) {
    return Status(StatusKind::not_found, std::move(message), 0);
  }
  // "<what> <path>: <strerror(error_number)>", carrying `error_number`.
  // It throws nothing, so that a thread or a destructor can report a failed
  // call: with no memory left for the message, the message is
  // "out of memory" (short enough to need no allocation of its own).
  static Status system_error(std::string_view what, std::string_view path,
                             int error_number) noexcept;
  // As system_error(), with the errno of the call that has just failed. Call
  // it right after that call, before anything else runs. A stream call can
  // fail without setting errno (its error flag was set by an earlier call):
  // set errno to 0 before such a call, and a 0 found here counts as EIO.
  static Status from_errno(std::string_view what, std::string_view path) noexcept;

  bool ok() const { return kind_ == StatusKind::ok; }
  explicit operator bool() const { return ok(); }
  StatusKind kind() const { return kind_; }
  bool is(StatusKind kind) const { return kind_ == kind; }
  const std::string& message() const { return message_; }
  // The errno of the system call that failed, 0 for any other failure (and for ok).
  int error_number() const { return error_number_; }

 private:
  Status(StatusKind kind, std::string message, int error_number)
      : kind_(kind), error_number_(error_number), message_(std::move(message)) {}
  StatusKind kind_ = StatusKind::ok;
  int error_number_ = 0;
  std::string message_;
};

// "<what> <path>: <strerror(error_number)>", the project's message form for
// a failed system call.
std::string system_error_message(std::string_view what, std::string_view path, int error_number);

}  // namespace xv
