/*
 * Counts surrogate pairs and lone surrogates in a Jet 4 stored text. It walks UTF-16LE units, or,
 * after FF FE, one-byte runs and the two-byte runs that a 0 byte switches to, holding a high
 * surrogate in pending_high until the next unit decides it.
 */
#include "sources/stored_text.h"

namespace xv::sources {

namespace {

bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

Surrogates count_surrogates(std::string_view stored) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(stored[i]); };
  Surrogates result;
  std::size_t i = 0;
  const bool compressed_form = stored.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
  bool one_byte = compressed_form;
  if (compressed_form) i = 2;
  bool pending_high = false;  // the previous unit was a high surrogate
  // A high surrogate still waiting here becomes lone, so a pair never spans a form switch or a
  // one-byte character.
  const auto end_of_units = [&] {
    if (pending_high) ++result.lone;
    pending_high = false;
  };
  while (i < stored.size()) {
    if (compressed_form && byte(i) == 0) {  // switches between the two forms
      end_of_units();
      one_byte = !one_byte;
      ++i;
    } else if (one_byte) {
      end_of_units();
      ++i;
    } else if (i + 1 < stored.size()) {
      const unsigned unit = byte(i) | byte(i + 1) << 8;
      i += 2;
      if (pending_high && is_low(unit)) {
        ++result.pairs;
        pending_high = false;
      } else {
        end_of_units();
        if (is_high(unit)) {
          pending_high = true;
        } else if (is_low(unit)) {
          ++result.lone;
        }
      }
    } else {
      break;  // half a unit: nothing libmdb converts either
    }
  }
  end_of_units();
  return result;
}

}  // namespace xv::sources
