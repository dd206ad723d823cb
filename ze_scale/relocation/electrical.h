// The electrical conversions that open every rules pass.
#pragma once

#include "ze_scale.h"

namespace zescale {

// Voltages, motor powers and wire sizes of the object follow the target
// location: its frequency (ctx.m_strToFrequency), its voltage list and the
// wire-size units, as far as the section and the electrical switch ask.
// `driverPower` spells "CpDriverPower" (see PassNames).
void ConvertElectrical(CzeScale& ctx, const char* section, CzeValueObject* object,
                       const char* driverPower = "CpDriverPower");

}  // namespace zescale
