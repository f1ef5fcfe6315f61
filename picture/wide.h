// A 128-bit integer for the products of two 64-bit values that are divided
// again at once (host time scaled by a rate, the line's exact steps), so that
// no intermediate overflows.
#pragma once

namespace qv {

__extension__ typedef __int128 Wide;

}  // namespace qv
