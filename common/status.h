// The result of an operation that can fail: ok, or a message for the user
// that names what failed (a file, a record, a limit), and, when a system call
// failed, its error number.
//
// The error number is captured at the call that failed: Status::from_errno()
// reads errno right after it, before any other code (an fclose, an unlink, a
// destructor, a thread join) can overwrite it, and the number then travels
// in the Status. Callers decide on it (error_number() == ENOSPC, say) instead
// of reading errno again later.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace xv {

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok

  // A failure described by `message`; `error_number` is the errno behind it,
  // 0 when no system call failed.
  static Status error(std::string message, int error_number = 0) {
    return Status(std::move(message), error_number);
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

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }
  // The errno of the system call that failed, 0 for any other failure (and for ok).
  int error_number() const { return error_number_; }

 private:
  Status(std::string message, int error_number)
      : failed_(true), error_number_(error_number), message_(std::move(message)) {}
  bool failed_ = false;
  int error_number_ = 0;
  std::string message_;
};

// "<what> <path>: <strerror(error_number)>", the project's message form for
// a failed system call.
std::string system_error_message(std::string_view what, std::string_view path, int error_number);

}  // namespace xv
