#include "measure32/motor_ratings.h"

#include <algorithm>
#include <span>

namespace measure32_detail {
namespace {

// NEMA MG 1 horsepower ratings: fractional (1/20 to 3/4 hp), integral
// (1 to 500 hp) and large machines (to 10 000 hp).
constexpr double kNemaHorsepower[] = {
    1.0 / 20, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 3.0 / 4, 1,    1.5,  2,
    3,        5,        7.5,     10,      15,      20,      25,      30,      40,   50,   60,
    75,       100,      125,     150,     200,     250,     300,     350,     400,  450,  500,
    600,      700,      800,     900,     1000,    1250,    1500,    1750,    2000, 2250, 2500,
    3000,     3500,     4000,    4500,    5000,    5500,    6000,    7000,    8000, 9000, 10000};

// IEC 60072-1 rated outputs in kW, 0.06 kW to 1000 kW.
constexpr double kIecKilowatt[] = {
    0.06, 0.09, 0.12, 0.18, 0.25, 0.37, 0.55, 0.75, 1.1, 1.5, 2.2, 3,   3.7, 4,   5.5,
    7.5,  11,   15,   18.5, 22,   30,   37,   45,   55,  75,  90,  110, 132, 150, 160,
    185,  200,  220,  250,  280,  300,  315,  335,  355, 375, 400, 425, 450, 475, 500,
    530,  560,  600,  630,  670,  710,  750,  800,  850, 900, 950, 1000};

constexpr double kCoverage = 1.02;

std::span<const double> ratings_of(MotorRatings ratings) {
  switch (ratings) {
    case MotorRatings::kNemaHorsepower:
      return kNemaHorsepower;
    case MotorRatings::kIecKilowatt:
      return kIecKilowatt;
    case MotorRatings::kNone:
      break;
  }
  return {};
}

}  // namespace

double raise_to_motor_rating(MotorRatings ratings, double power) {
  if (!(power > 0)) return power;
  const std::span<const double> series = ratings_of(ratings);
  const auto covering = std::find_if(
      series.begin(), series.end(), [power](double rating) { return power <= rating * kCoverage; });
  return covering == series.end() ? power : *covering;
}

}  // namespace measure32_detail
