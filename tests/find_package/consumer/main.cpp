// A C++17 program built against the installed package: the law of the
// module through its one exported class.
#include <ze_scale/ze_scale.h>

#include <cstdio>

static_assert(__cplusplus >= 201703L && __cplusplus < 202002L,
              "the consumer is built as C++17, as the compiler's default");

int main() {
  CzeScale scale("P", "S", "no-such-rules", "", "consumer.rep", 0, nullptr);
  const double scaled = scale.ScaleEquation(100, 0.6, 3, 2);
  std::remove("consumer.rep");
  std::remove("scaleError.rep");
  if (scale.IsValid() != 0 || scaled != 152) {
    std::fprintf(stderr, "unexpected: valid %d, scaled %g\n", scale.IsValid(), scaled);
    return 1;
  }
  return 0;
}
