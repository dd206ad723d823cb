// The keyed data reader: any text opened as a file, then every section and
// key read back through each call, into buffers of several sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "keydata32.h"
#include "textnum32.h"
#include "zelist.h"

namespace {

constexpr const char* kPath = "fuzz.ini";
constexpr std::size_t kSizes[] = {1, 5, 128, 6144};

void Terminated(const std::string& buffer, std::size_t size) {
  if (std::strlen(buffer.c_str()) >= size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textnum_set_message_sink([](std::string_view) {});
  if (!keydata_open_string(kPath, zefuzz::AsText(data, size))) return 0;
  for (const std::string& section : keydata_sections(kPath)) {
    if (!_ze_ld_27(kPath, section.c_str())) std::abort();  // a listed section is there
    keydata_line(kPath, section.c_str(), nullptr);
    for (const std::size_t keysSize : kSizes) {
      std::string keys(keysSize, 'x');
      if (_ze_ld_6(kPath, section.c_str(), keys.data(), static_cast<int>(keysSize))) {
        Terminated(keys, keysSize);
      }
    }
    char keys[6144];
    if (!_ze_ld_6(kPath, section.c_str(), keys, sizeof keys)) continue;
    char key[128];
    while (list_pop_first(keys, key)) {
      keydata_line(kPath, section.c_str(), key);
      for (const std::size_t valueSize : kSizes) {
        std::string value(valueSize, 'x');
        _ze_ld_10(kPath, section.c_str(), key, value.data(), valueSize, "");
        Terminated(value, valueSize);
        char type = 0;
        double number = 0;
        _ze_ld_8(kPath, section.c_str(), key, value.data(), valueSize, &type, &number, "");
        Terminated(value, valueSize);
        if (type != 'f' && type != 's') std::abort();
      }
    }
  }
  if (!_ze_ld_34(kPath)) std::abort();
  return 0;
}
