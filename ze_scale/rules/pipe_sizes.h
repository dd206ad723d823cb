// Standard pipe sizes and the two pipe diameter rule words.
#pragma once

#include "ze_scale.h"

// Each table is ascending and ends with the marker, which is not a size.
constexpr double kPipeTableEnd = -999999999;

extern const double g_adPipeSizesInch[];
extern const double g_adPipeSizesMM[];
extern const double g_adDIPipeSizesInchStd1[];
extern const double g_adDIPipeSizesInchStd2[];
extern const double g_adDIPipeSizesMMStd1[];
extern const double g_adDIPipeSizesMMStd2[];

namespace zescale {

// "_pipe_diameter_": rounds *value up to a standard size of the table that
// the pipe diameter input units choose ("INCH", "MM"), or else the project's
// units of measure.
void ApplyPipeDiameterRule(CzeScale& ctx, double* value);

// "_di_pipe_diameter_": rounds *value up to a size of the table that the
// pipe diameter input units and the pipe standard code choose (none for
// other settings), then switches the object's "CpBuriedConfiguration"
// between "TYPE 1" and "TYPE 2" when the diameter crosses 14.
void ApplyDIPipeDiameterRule(CzeScale& ctx, CzeValueObject* object, double original, double* value);

}  // namespace zescale
