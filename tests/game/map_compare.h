// Comparing two maps cell by cell and naming the first cell where they part,
// so that a failing check says where and what instead of how many.
#pragma once

#include <string>

#include "rules/map.h"

namespace qv::game::testing {

// The first cell, row by row with the column fastest, where got(x, y) and
// want(x, y) differ, as "column 5, row 7: 3 instead of 4"; "" when every cell
// of the map agrees.
template <class Got, class Want>
std::string firstDifferentCell(Got got, Want want) {
  for (int y = 1; y <= rules::kMapCells; ++y) {
    for (int x = 1; x <= rules::kMapCells; ++x) {
      const int g = got(x, y), w = want(x, y);
      if (g != w) {
        return "column " + std::to_string(x) + ", row " + std::to_string(y) + ": " +
               std::to_string(g) + " instead of " + std::to_string(w);
      }
    }
  }
  return "";
}

}  // namespace qv::game::testing
