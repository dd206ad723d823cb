// A section's key names as a list text.
#pragma once

#include <cstddef>
#include <string>

#include "keyed_file.h"

namespace keydata {

// The list text item for `name`: in double quotes, inner quotes doubled, when
// it holds a comma or a quote or starts or ends with a blank.
std::string ListItem(std::string_view name);

// The section's keys in file order, separated by ", ", in at most `limit`
// characters. The keys from the first one that does not fit on are left out
// whole; `left_out` then names that key, otherwise it is null.
std::string KeyListText(const Section& section, std::size_t limit, const Key** left_out);

}  // namespace keydata
