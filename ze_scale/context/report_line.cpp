#include "context/report_line.h"

#include <cstdarg>
#include <cstdio>

namespace zescale {

void FormatLine(CzeScale& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(ctx.m_szLine, sizeof ctx.m_szLine, format, args);
  va_end(args);
}

}  // namespace zescale
