// Units conversions and wire sizes: any two unit names and a number, and
// any wire size between the gauge systems.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "measure32.h"
#include "textnum32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textnum_set_message_sink([](std::string_view) {});
  if (size < sizeof(double)) return 0;
  double in = 0;
  std::memcpy(&in, data, sizeof in);
  const auto parts = zefuzz::Parts(zefuzz::AsText(data + sizeof in, size - sizeof in), 3);
  const std::string from = zefuzz::CString(parts[0]);
  const std::string to = zefuzz::CString(parts[1]);
  const std::string wire = zefuzz::CString(parts[2]);

  for (const char* mode : {"", "b"}) {
    double out = 0;
    char message[64];
    units_adjust(from.c_str(), to.c_str(), &in, &out, message, "", mode);
    if (std::strlen(message) >= sizeof message) std::abort();
    char tiny[2];
    units_adjust(from.c_str(), to.c_str(), &in, &out, tiny, "", mode);
    if (std::strlen(tiny) >= sizeof tiny) std::abort();
  }
  for (const auto& [a, b] : {std::pair{"AWG", "MM2WG"}, std::pair{"MM2WG", "AWG"},
                             std::pair{from.c_str(), to.c_str()}}) {
    for (const std::size_t outSize : {std::size_t{1}, std::size_t{4}, std::size_t{128}}) {
      std::string out(outSize, 'x');
      units_factor_ver2_lookup_WireSizes(a, b, wire.c_str(), out.data(), outSize);
      if (std::strlen(out.c_str()) >= outSize) std::abort();
    }
    // In place, as callers may do.
    char same[128];
    text_copy(same, wire);
    units_factor_ver2_lookup_WireSizes(a, b, same, same, sizeof same);
  }
  return 0;
}
