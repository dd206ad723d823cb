// Module-wide values: shared by every CzeScale of the process, zero when the
// module is loaded, and kept from one context to the next.
#pragma once

extern float g_fProgress;       // progress shown in the status window
extern float g_fAreaStep;       // progress share of one area
extern float g_fComponentStep;  // progress share of one component of the area at hand
extern int g_nPipeStandard;     // pipe standard code: 1, 2 (0 until a context read it)
extern char g_szPipeDiameterUnits[128];
extern char g_szWallThicknessStandard[128];
extern char g_szFlangeRatingStandard[128];

namespace zescale {

// The progress value as the status window shows it: cut to a whole number.
inline int ProgressNow() { return static_cast<int>(g_fProgress); }

// Progress never passes this value.
constexpr float kProgressCeiling = 100.0f;

// Advances the progress value by `step`, never past the ceiling.
void AdvanceProgress(float step);

}  // namespace zescale
