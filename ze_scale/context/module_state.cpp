#include "context/module_state.h"

#include <algorithm>

float g_fProgress = 0;
float g_fAreaStep = 0;
float g_fComponentStep = 0;
int g_nPipeStandard = 0;
char g_szPipeDiameterUnits[128] = "";
char g_szWallThicknessStandard[128] = "";
char g_szFlangeRatingStandard[128] = "";

namespace zescale {

void AdvanceProgress(float step) { g_fProgress = std::min(g_fProgress + step, kProgressCeiling); }

}  // namespace zescale
