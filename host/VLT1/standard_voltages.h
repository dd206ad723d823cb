// The nominal system voltages of the two standards, in volts, ascending.
#pragma once

#include <span>

namespace vlt1_detail {

// ANSI C84.1, nominal system voltages of 60 Hz systems.
std::span<const double> AnsiC841Voltages();
// IEC 60038, standard nominal system voltages of 50 Hz systems.
std::span<const double> Iec60038Voltages();

}  // namespace vlt1_detail
