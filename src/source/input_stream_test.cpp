#include "source/input_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "fake_host.h"

namespace {

// The next line, copied (its view may point into `storage` or the
// stream's window); none at the end of the stream. With `window_first`
// as the source reader gets it: a line whole in the window first, any
// other through read_line.
std::optional<std::string> next_line(InputStream& in, size_t limit, bool window_first = false) {
  std::string storage;
  std::string_view line;
  if (window_first && in.read_window_line(line, limit)) return std::string(line);
  if (!in.read_line(line, storage, limit)) return std::nullopt;
  return std::string(line);
}

// Everything a reader gets from a stream: lines of at most `limit`
// characters, then a seek back to a position taken on the way and the
// characters from there one at a time.
std::vector<std::string> read_all(InputStream& in, size_t limit, bool window_first = false) {
  std::vector<std::string> out;
  uint64_t mark = 0;
  while (std::optional<std::string> line = next_line(in, limit, window_first)) {
    out.push_back(*line);
    if (out.size() == 2) mark = in.tell();
  }
  out.push_back(in.at_end() ? "<end>" : "<not at end>");
  EXPECT_TRUE(in.seek(mark));
  std::string rest;
  for (int c; (c = in.read_char()) != InputStream::END;) rest.push_back(static_cast<char>(c));
  out.push_back(rest);
  EXPECT_FALSE(in.seek(in.tell() + 1));  // past the end
  return out;
}

// A file read through a small window gives what the same text in memory
// gives, whatever the window size, and whether or not lines whole in the
// window are taken first: line feeds, CR LF and a lone CR (also split over
// two windows), Ctrl-Z, a missing last line feed, lines longer than the
// window, at the limit and just past it.
TEST(InputStream, FileThroughAWindowReadsAsTextInMemory) {
  const std::string long_line = std::string(300, 'x') + "\n";
  const std::vector<std::string> texts = {
      "",
      "a\n",
      " MOV R5,R6\n NOP\nlast",
      "one\r\ntwo\rthree\r\n\r\nfour\r",
      "ab\x1a" "c\n\x1a\x1a\nd\x1a",
      long_line + "short\n" + long_line + "x\r\ny",
      "\r\n\r\n\r\n",
      std::string(200, 'y') + "\n" + std::string(201, 'z') + "\nend\n",
  };
  for (const std::string& text : texts) {
    for (size_t block : {1, 2, 3, 7, 64, 4096}) {
      SCOPED_TRACE("text " + std::to_string(&text - texts.data()) + ", block " + std::to_string(block));
      InputStream memory{std::string(text)};
      FakeHost host;
      host.files["src.asm"] = text;
      std::vector<std::string> expected = read_all(memory, 201);
      InputStream file(host.open_file("src.asm"), text.size(), block);
      EXPECT_EQ(expected, read_all(file, 201));
      InputStream window_first(host.open_file("src.asm"), text.size(), block);
      EXPECT_EQ(expected, read_all(window_first, 201, true));
    }
  }
}

// A peek shows the bytes after the position as they stand, at most as many
// as asked for and only what is held already, and leaves the reading as it
// was: the lines come out as without peeks.
TEST(InputStream, PeekShowsTheNextBytesWithoutReadingThem) {
  const std::string text = "L1: NOP\n\nLOOP2 MOV R5,R6\r\n last line without a line feed";
  for (size_t block : {size_t{0}, size_t{1}, size_t{5}, size_t{4096}}) {
    SCOPED_TRACE("block " + std::to_string(block));
    FakeHost host;
    host.files["src.asm"] = text;
    InputStream in = block == 0 ? InputStream{std::string(text)} : InputStream(host.open_file("src.asm"), text.size(), block);
    InputStream plain{std::string(text)};
    for (;;) {
      std::string_view next = in.peek(6);
      EXPECT_LE(next.size(), 6u);
      EXPECT_EQ(text.substr(static_cast<size_t>(in.tell()), next.size()), next);
      if (block == 0) {  // text in memory holds everything
        EXPECT_EQ(std::min<size_t>(6, text.size() - static_cast<size_t>(in.tell())), next.size());
      }
      std::optional<std::string> line = next_line(in, 201);
      std::optional<std::string> expected = next_line(plain, 201);
      EXPECT_EQ(expected, line);
      if (!line) break;
    }
    EXPECT_TRUE(in.peek(6).empty());
  }
}

// A file that turns out shorter than its size said (a read error, or it
// shrank while being read) ends where the reading stops, and says so.
TEST(InputStream, FileThatShrankEndsWhereReadingStops) {
  FakeHost host;
  host.files["src.asm"] = "one\ntwo\n";
  InputStream file(host.open_file("src.asm"), 100, 4);
  EXPECT_EQ(std::optional<std::string>("one\n"), next_line(file, 201));
  EXPECT_EQ(std::optional<std::string>("two\n"), next_line(file, 201));
  EXPECT_EQ(std::nullopt, next_line(file, 201));
  EXPECT_EQ(InputStream::END, file.read_char());
  EXPECT_TRUE(file.at_end());
  EXPECT_TRUE(file.read_short());
}

}  // namespace
