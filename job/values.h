// Reading the numbers of a job's description (each reader gives the value,
// or nothing when the text is not acceptable; the caller names the field in
// its fault), and numbers, names and lists as the job shows and compares
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zecli {

// A finite number above 0 in C-locale notation ("1.5", "2e-1").
std::optional<double> ReadPositiveFactor(std::string_view text);

// "50" or "60".
bool IsFrequency(std::string_view text);

// A number as the summary and the messages show it ("%g": 1.5, 99999, 1e+06).
std::string ShownNumber(double value);

// The shortest text that reads back as the same double (for the change
// table, where nothing may be lost).
std::string ExactNumber(double value);
// The same text into `text` (room for 64 characters); gives its end.
char* ExactNumber(double value, char* text);

// The items in a sentence: "a", "a and b", "a, b and c".
std::string ListedInText(const std::vector<std::string>& items);

}  // namespace zecli
