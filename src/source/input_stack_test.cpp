/*
 * Checks the input stack through its public calls, with short in-memory strings as sources. The
 * tests push and pop frames, then look at what the top frame reports and which character its
 * stream gives next, so a wrong seek shows up as a wrong letter. They cover marks across frames,
 * the counts and letters, the reset at the start of a pass, and a stack without a source.
 */
#include "source/input_stack.h"

#include <gtest/gtest.h>

namespace {

// Leaves level and serial at their defaults, as push sets them.
InputFrame copy_frame(const char* text, char letter) {
  InputFrame f;
  f.kind = FRAME_COPY;
  f.stream = std::make_unique<InputStream>(std::string(text));
  f.file_letter = letter;
  return f;
}

TEST(InputStack, MarkSeeksOnlyTheFrameItWasTakenIn) {
  InputStack input;
  input.open_main(std::make_unique<InputStream>(std::string("abcdef")), "");
  input.top().stream->read_char();
  // One character is read, so this mark holds position 1 and a later seek to it must give "b".
  InputMark in_main = input.mark();
  input.push(copy_frame("xyz", 'A'));
  input.top().stream->read_char();
  input.top().stream->read_char();
  InputMark in_copy = input.mark();
  EXPECT_FALSE(input.seek(in_main));  // the copy file's stream is on top
  // A refused seek must leave the position where the two reads put it.
  EXPECT_EQ(2u, input.top().stream->tell());
  input.top().stream->read_char();
  EXPECT_TRUE(input.seek(in_copy));
  EXPECT_EQ('z', input.top().stream->read_char());
  input.pop();
  EXPECT_FALSE(input.seek(in_copy));  // that frame is gone
  EXPECT_TRUE(input.seek(in_main));
  EXPECT_EQ('b', input.top().stream->read_char());
}

TEST(InputStack, LevelsDepthsAndLetters) {
  InputStack input;
  input.open_main(std::make_unique<InputStream>(std::string("main")), "src/");
  EXPECT_FALSE(input.pop());  // the main source stays
  // Gives the letters A, B and C at levels 1, 2 and 3.
  for (int i = 0; i < 3; ++i) input.push(copy_frame("", input.take_file_letter()));
  EXPECT_EQ(3, input.copy_depth());
  EXPECT_EQ(3, input.top().level);
  EXPECT_EQ('C', input.top().file_letter);
  InputFrame expansion;
  expansion.kind = FRAME_MACRO;
  input.push(std::move(expansion));
  EXPECT_EQ(1, input.top().level);  // macro levels count apart from copy files
  EXPECT_EQ(3, input.copy_depth());
  EXPECT_EQ(4u, input.depth());
  input.pop_to_main();
  EXPECT_EQ(0u, input.depth());
  EXPECT_EQ(0, input.copy_depth());
  EXPECT_EQ("src/", input.top().directory);
  // Letters go on in the pass, run out after Z, and start again next pass.
  for (int i = 3; i < 26; ++i) input.take_file_letter();
  // Three letters were taken above and 23 in the loop, which uses up all 26.
  EXPECT_EQ('+', input.take_file_letter());
  EXPECT_EQ('+', input.take_file_letter());
  input.begin_pass("x.asm", true);
  EXPECT_EQ('A', input.take_file_letter());
}

TEST(InputStack, BeginPassRewindsTheMainSource) {
  InputStack input;
  input.open_main(std::make_unique<InputStream>(std::string("ab")), "");
  input.top().stream->read_char();
  input.top().line = 12;
  // Leaves a copy file open, so that begin_pass has a frame to close before it resets the main
  // one.
  input.push(copy_frame("c", 'A'));
  input.begin_pass("main.asm", true);
  EXPECT_EQ(0u, input.depth());
  EXPECT_EQ(0u, input.top().line);
  EXPECT_EQ(' ', input.top().file_letter);
  EXPECT_EQ("main.asm", input.top().file_name);
  EXPECT_TRUE(input.top().list_source);
  EXPECT_EQ('a', input.top().stream->read_char());
}

TEST(InputStack, EmptyStackHasNoStream) {
  InputStack input;
  EXPECT_FALSE(input.has_main());
  // The mark has serial 0, the same as the bottom frame's, so only the lack of a stream makes this
  // seek fail.
  EXPECT_FALSE(input.seek(input.mark()));
  input.begin_pass("x", false);  // no source opened: nothing to rewind
  EXPECT_EQ("x", input.top().file_name);
}

}  // namespace
