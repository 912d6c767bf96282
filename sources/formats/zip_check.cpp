#include "sources/formats/zip_check.h"

#include <cstdint>

namespace xv::sources {

namespace {

std::uint32_t le16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

std::uint32_t le32(std::string_view b, std::size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}

constexpr std::uint32_t kEndSignature = 0x06054b50, kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22, kEntrySize = 46;
constexpr std::uint64_t kMaxRatio = 1032;

}  // namespace

Status check_zip_directory(std::string_view b, const std::string& name) {
  const auto damaged = [&](const char* what) {
    return Status::bad_input(name + ": a damaged ZIP archive (" + what + ")");
  };
  if (b.size() < kEndSize) return damaged("cut short");
  // The end record: the last one, followed by at most a 64 KiB comment.
  std::size_t end = b.size() - kEndSize + 1;
  const std::size_t lowest = b.size() > kEndSize + 0xFFFF ? b.size() - kEndSize - 0xFFFF : 0;
  bool found = false;
  while (end-- > lowest) {
    if (le32(b, end) == kEndSignature) {
      found = true;
      break;
    }
  }
  if (!found) return damaged("no central directory; cut short?");
  // The directory's entries, read as liborcus reads them: one after
  // another while each starts with its signature (the counts in the end
  // record are not consulted), each member's sizes from its entry.
  const std::uint64_t directory_at = le32(b, end + 16);
  if (directory_at > end) return damaged("its directory lies outside it");
  auto at = static_cast<std::size_t>(directory_at);
  while (b.size() - at >= 4 && le32(b, at) == kEntrySignature) {
    if (b.size() - at < kEntrySize) return damaged("a bad directory entry");
    const std::uint32_t method = le16(b, at + 10);
    const std::uint64_t packed = le32(b, at + 20);
    const std::uint64_t size = le32(b, at + 24);
    if (packed > b.size() || (method != 0 && size > packed * kMaxRatio + 4096)) {
      return damaged("a member's sizes are impossible");
    }
    const std::size_t length = kEntrySize + le16(b, at + 28) + le16(b, at + 30) + le16(b, at + 32);
    if (b.size() - at < length) return damaged("a bad directory entry");
    at += length;
  }
  return {};
}

}  // namespace xv::sources
