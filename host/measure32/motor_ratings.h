// Standard motor ratings: NEMA horsepower ratings and IEC kilowatt ratings.
#pragma once

namespace measure32_detail {

enum class MotorRatings { kNone, kNemaHorsepower, kIecKilowatt };

// The smallest standard rating (in hp for NEMA, in kW for IEC) that covers
// `power`, given in the same units. A power at most 2 % above a rating is
// covered by that rating: the customary equivalents of the two series
// (1 hp and 0.75 kW, 1.5 hp and 1.1 kW, 7.5 hp and 5.5 kW, 10 hp and
// 7.5 kW) differ by up to 1.7 %, and each must map onto the other. A power
// that is not positive, or beyond the largest rating, comes back as it is.
double raise_to_motor_rating(MotorRatings ratings, double power);

}  // namespace measure32_detail
