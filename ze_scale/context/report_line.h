// Composing texts into the context's shared line buffer.
#pragma once

#include "ze_scale.h"

namespace zescale {

// Formats into ctx.m_szLine, bounded by its size: a longer text is cut at a
// UTF-8 character boundary.
void FormatLine(CzeScale& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A factor differs from 1 unless it is exactly 1.0; NaN differs.
inline bool DiffersFromOne(double factor) { return !(factor == 1.0); }

}  // namespace zescale
