// printable(): the bytes a terminal would act on escaped, text left alone.
#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::text {
namespace {

TEST(Printable, EscapesWhatATerminalWouldActOnAndNothingElse) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"plain text: [keys] brake = \";\"", "plain text: [keys] brake = \";\""},
      {"dat\\level1.lvl", "dat\\level1.lvl"},
      {"Ung\xc3\xbcltige Zahl \xe2\x82\xac \xf0\x9f\x9a\x97",
       "Ung\xc3\xbcltige Zahl \xe2\x82\xac \xf0\x9f\x9a\x97"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"\x1b[2J\r\n\t", "\\x1b[2J\\x0d\\x0a\\x09"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},                             // U+009B, the one-byte CSI
      {"\xc3", "\\xc3"},                             // cut short
      {"\xc3(", "\\xc3("},                           // not continued
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xff\xfe", "\\xff\\xfe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printable(c.bytes), c.shown);
    EXPECT_EQ(printable(printable(c.bytes)), c.shown) << "not the same again";
  }
  EXPECT_EQ(printable("one\ntwo\x1b\n", true), "one\ntwo\\x1b\n");
}

}  // namespace
}  // namespace qv::text
