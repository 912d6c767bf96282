// Builds key index files for the tests by hand, from a list of records and a
// node table written the way the worked examples write them ("slot 1: node 1;
// slot 2: record 0"). Independent of the keyindex writer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace xv::format::test {

struct TestRecord {
  std::string title;
  std::string text;
};

struct TestSlot {
  enum Kind { node, record } kind;
  std::uint32_t value;
};
inline TestSlot node(std::uint32_t n) { return {TestSlot::node, n}; }
inline TestSlot rec(std::uint32_t r) { return {TestSlot::record, r}; }

using TestNode = std::map<unsigned, TestSlot>;  // the slots that are not empty

inline constexpr const char* kTestContact = "sms://+48000000000";

// The whole file. Index mode 1 or 2 by the writer's size rule unless `mode`
// is given.
std::string build_index(const std::vector<TestRecord>& records, const std::vector<TestNode>& nodes,
                        const std::string& label = "PL", std::uint32_t mode = 0);

// The worked examples.
std::vector<TestRecord> two_records();  // digit strings 1 2 and 1 3, 162-byte file
std::vector<TestNode> two_records_nodes();
std::vector<TestRecord> seven_records();  // ala ale alf alf ALF kot kot
std::vector<TestNode> seven_records_nodes();
std::vector<TestRecord> three_letter_titles(std::size_t count);  // aaa aab ... bcc
std::vector<TestNode> three_letter_nodes(std::size_t count);     // count 10 or 18

// Hex digits (spaces ignored) to bytes.
std::string from_hex(const std::string& hex);

}  // namespace xv::format::test
