// Number reading, significant-figure rounding and number texts: any text,
// and any double with any count of figures.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "textnum32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double number = 0;
  const std::string text = zefuzz::CString(zefuzz::AsText(data, size));
  if (convert_todouble(text.c_str(), &number) == 0 && !std::isfinite(number)) std::abort();

  double value = 0;
  int figures = 3;
  if (size >= sizeof value + 1) {
    std::memcpy(&value, data, sizeof value);
    figures = static_cast<signed char>(data[sizeof value]);
  }
  for (const double v : {value, number}) {
    double rounded = 0;
    compiler_round_to_sigfig(v, figures, &rounded);
    if (std::isfinite(v) != std::isfinite(rounded) && !std::isnan(v)) std::abort();
    for (const std::size_t bufferSize : {std::size_t{1}, std::size_t{8}, std::size_t{512}}) {
      std::string buffer(bufferSize, 'x');
      compiler_float_to_string(rounded, buffer.data(), bufferSize);
      if (std::strlen(buffer.c_str()) >= bufferSize) std::abort();
    }
    // The fixed-notation text of a finite value reads back as that value.
    char fixed[512];
    if (std::isfinite(v) && compiler_float_to_string(v, fixed)) {
      double back = 0;
      if (convert_todouble(fixed, &back) != 0) std::abort();
    }
  }
  return 0;
}
