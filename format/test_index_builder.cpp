/*
 * Builds the bytes of a key index file in memory for tests: a 76-byte header, nine 3-byte slots
 * per node, a table of 4-byte record offsets, then the record area. Nodes map slot numbers to a
 * link to a node or a leaf naming a record. Slot values are written only once the record offsets
 * are known. The fixtures below give small tries with their records, and from_hex() turns spaced
 * hex text into bytes.
 */
#include "format/test_index_builder.h"

#include <cstring>

#include "common/byte_order.h"

namespace xv::format::test {

namespace {

void put32(std::string& out, std::size_t at, std::uint32_t v) {
  put_le32(reinterpret_cast<unsigned char*>(out.data()) + at, v);
}

}  // namespace

std::string build_index(const std::vector<TestRecord>& records, const std::vector<TestNode>& nodes,
                        const std::string& label, std::uint32_t mode) {
  const std::uint32_t n = static_cast<std::uint32_t>(nodes.size());
  const std::uint32_t r = static_cast<std::uint32_t>(records.size());
  // For two_records(), 76 + 2 * 27 + 2 * 4 = 138, so "ad" starts at 138. That record takes 1 + 2 +
  // 6 + 3 = 12 bytes, which puts "ag" at 150.
  const std::uint32_t area = 76 + 27 * n + 4 * r;
  std::string record_area;
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = 0; i < r; ++i) {
    offsets.push_back(area + static_cast<std::uint32_t>(record_area.size()));
    const TestRecord& rc = records[i];
    // Each record is a one-byte title length, the title, its record number as a u32, a two-byte
    // little-endian text length and the text.
    record_area.push_back(static_cast<char>(rc.title.size()));
    record_area += rc.title;
    std::string fixed(6, '\0');
    put32(fixed, 0, i);
    fixed[4] = static_cast<char>(rc.text.size() & 0xFF);
    fixed[5] = static_cast<char>(rc.text.size() >> 8);
    record_area += fixed + rc.text;
  }
  const std::uint64_t size = area + record_area.size();
  // In mode 1 a leaf stores 2 * offset + 1 in three bytes, which fits only for offsets up to
  // 0x7FFFFF. Mode 0 therefore switches larger images to mode 2, where leaves hold record numbers.
  if (mode == 0) mode = size > 0x7FFFFF ? 2 : 1;

  std::string out(76, '\0');
  put32(out, 0, mode);
  std::memcpy(out.data() + 4, label.data(), label.size());
  put32(out, 20, 44);
  put32(out, 24, r);
  put32(out, 28, 666);
  std::memcpy(out.data() + 32, kTestContact, std::strlen(kTestContact));
  put32(out, 64, area);
  put32(out, 68, 76);
  put32(out, 72, 76 + 27 * n);
  for (const TestNode& node : nodes) {
    for (unsigned s = 0; s < 9; ++s) {
      std::uint32_t value = 0;
      const auto it = node.find(s);
      if (it != node.end()) {
        const TestSlot& slot = it->second;
        // Links are stored even and leaves odd; a slot absent from the map stays 0.
        value = slot.kind == TestSlot::node
                    ? 2 * slot.value
                    : 2 * (mode == 1 ? offsets.at(slot.value) : slot.value) + 1;
      }
      unsigned char b[3];
      put_le24(b, value);
      out.append(reinterpret_cast<const char*>(b), 3);
    }
  }
  for (const std::uint32_t o : offsets) {
    std::string e(4, '\0');
    put32(e, 0, o);
    out += e;
  }
  return out + record_area;
}

std::vector<TestRecord> two_records() { return {{"ad", "xyz"}, {"ag", "xyz"}}; }

std::vector<TestNode> two_records_nodes() { return {{{1, node(1)}}, {{2, rec(0)}, {3, rec(1)}}}; }

std::vector<TestRecord> seven_records() {
  return {{"ala", "t0"}, {"ale", "t1"}, {"alf", "t2"}, {"alf", "t3"},
          {"ALF", "t4"}, {"kot", "t5"}, {"kot", "t6"}};
}

std::vector<TestNode> seven_records_nodes() {
  // Slots 1, 4, 2 lead to node 3, whose slot 0 chains to records 1 and 2, while record 0 is a leaf
  // of node 2. Slots 4, 5, 7 lead to node 7, whose chain holds records 5 and 6. Records 3 and 4
  // appear in no node.
  return {
      {{1, node(1)}, {4, node(5)}},  // 0
      {{4, node(2)}},                // 1
      {{1, rec(0)}, {2, node(3)}},   // 2
      {{0, node(4)}},                // 3
      {{0, rec(1)}, {1, rec(2)}},    // 4
      {{5, node(6)}},                // 5
      {{7, node(7)}},                // 6
      {{0, node(8)}},                // 7
      {{0, rec(5)}, {1, rec(6)}},    // 8
  };
}

std::vector<TestRecord> three_letter_titles(std::size_t count) {
  std::vector<TestRecord> records;
  // Two first letters by three by three give at most 18 titles, so any larger count still yields
  // 18.
  for (const char a : {'a', 'b'}) {
    for (const char b : {'a', 'b', 'c'}) {
      for (const char c : {'a', 'b', 'c'}) {
        if (records.size() < count) {
          records.push_back({{a, b, c}, "text " + std::to_string(records.size())});
        }
      }
    }
  }
  return records;
}

// A path 0 -> 1 -> 2 -> 3 through slots 1, 1, 1; node 3's slot 0 starts the
// chain at node 4; each full level holds eight entries and links on in slot 8.
std::vector<TestNode> three_letter_nodes(std::size_t count) {
  std::vector<TestNode> nodes = {{{1, node(1)}}, {{1, node(2)}}, {{1, node(3)}}, {{0, node(4)}}};
  std::uint32_t r = 0;
  while (r < count) {
    TestNode level;
    const std::size_t left = count - r;
    // Nine or fewer remaining entries fill the node, slot 8 included, and end the chain. With 10
    // records, node 4 holds records 0..7 and links to node 5, which holds 8 and 9.
    const unsigned here = left <= 9 ? static_cast<unsigned>(left) : 8;
    for (unsigned s = 0; s < here; ++s) level[s] = rec(r++);
    // The current level will sit at index nodes.size(), so the next level lands one higher.
    if (r < count) level[8] = node(static_cast<std::uint32_t>(nodes.size() + 1));
    nodes.push_back(level);
  }
  return nodes;
}

std::string from_hex(const std::string& hex) {
  std::string out;
  std::string digits;
  for (const char c : hex) {
    if (c != ' ' && c != '\n') digits.push_back(c);
  }
  // A lone last digit is dropped.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace xv::format::test
