// units_adjust: the public conversion of a number between two units.
#include <string>
#include <string_view>

#include "measure32.h"
#include "measure32/unit_conversions.h"
#include "measure32/unit_names.h"
#include "textnum32.h"

namespace {

using measure32_detail::trim_blanks;

void put_message(char* message, std::size_t size, std::string_view text) {
  if (message != nullptr) text_copy(message, size, text);
}

std::string failure(std::string_view from, std::string_view to, std::string_view reason) {
  std::string text = "cannot convert ";
  text.append(from).append(" to ").append(to).append(": ").append(reason);
  return text;
}

}  // namespace

int units_adjust(const char* from, const char* to, const double* in, double* out, char* message,
                 std::size_t messageSize, const char* /*reserved*/, const char* /*mode*/) {
  if (in == nullptr || out == nullptr) {
    put_message(message, messageSize, "cannot convert: no value given");
    return 0;
  }
  const double value = *in;
  *out = value;
  const std::string_view source = trim_blanks(from != nullptr ? from : "");
  const std::string_view target = trim_blanks(to != nullptr ? to : "");
  if (source.empty() || text_equal_nocase(source, target)) {
    put_message(message, messageSize, "");
    return 1;
  }
  if (target.empty()) {
    put_message(message, messageSize,
                "cannot convert " + std::string(source) + ": no target unit given");
    return 0;
  }
  const auto& conversion = measure32_detail::UnitConversions::instance().find(source, target);
  if (!conversion.ok()) {
    put_message(message, messageSize, failure(source, target, conversion.reason()));
    return 0;
  }
  *out = conversion.apply(value);
  put_message(message, messageSize, "");
  return 1;
}

// The table is made once, by whichever thread comes first; the others wait.
void units_read_system() { measure32_detail::UnitConversions::instance(); }

std::size_t units_cached_pairs() { return measure32_detail::UnitConversions::instance().cached(); }

std::size_t units_cached_bytes() {
  return measure32_detail::UnitConversions::instance().cachedBytes();
}

std::size_t units_cache_byte_bound() { return measure32_detail::UnitConversions::kCachedBytes; }

int units_same(const char* a, const char* b) {
  const std::string_view first = trim_blanks(a != nullptr ? a : "");
  const std::string_view second = trim_blanks(b != nullptr ? b : "");
  if (first.empty() || second.empty()) return 0;
  if (text_equal_nocase(first, second)) return 1;
  return measure32_detail::UnitConversions::instance().find(first, second).same() ? 1 : 0;
}
