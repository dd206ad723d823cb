// `ze-scale check PROJECT --rules FILE`: the rules check alone.
#pragma once

namespace zecli {

// Runs the command on the arguments after "check". Exit status: 0 no
// findings, 3 findings (listed on standard output), 2 an input that cannot be
// read or a command line that cannot be parsed.
int RunCheckCommand(int argc, const char* const* argv);

}  // namespace zecli
