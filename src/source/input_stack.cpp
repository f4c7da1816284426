// The input stack's frames and the rules that keep their counts and
// letters right.
#include "source/input_stack.h"

// Clearing the frames bypasses pop, so the two counts are zeroed by hand. Serials go on from the
// last one, which makes marks into an earlier main source fail in seek.
void InputStack::open_main(std::unique_ptr<InputStream> stream, std::string directory) {
  frames_.clear();
  copy_depth_ = macro_depth_ = 0;
  InputFrame& main = frames_.emplace_back();
  main.stream = std::move(stream);
  main.directory = std::move(directory);
  main.serial = next_serial_++;
}

void InputStack::begin_pass(std::string file_name, bool list_source) {
  // Popping first keeps the depth counts right. The main frame keeps its serial, so marks taken in
  // it stay usable in the new pass.
  pop_to_main();
  next_file_letter_ = 'A';
  InputFrame& main = frames_.front();
  if (main.stream) main.stream->seek(0);
  main.file_name = std::move(file_name);
  main.file_letter = ' ';
  main.line = 0;
  main.list_source = list_source;
}

void InputStack::push(InputFrame frame) {
  if (frame.kind == FRAME_COPY) frame.level = ++copy_depth_;
  if (frame.kind == FRAME_MACRO) frame.level = ++macro_depth_;
  frame.serial = next_serial_++;
  frames_.push_back(std::move(frame));
}

bool InputStack::pop() {
  // The bottom frame is never removed, since top and has_main rely on frames_ not being empty.
  if (frames_.size() <= 1) return false;
  if (frames_.back().kind == FRAME_COPY) --copy_depth_;
  if (frames_.back().kind == FRAME_MACRO) --macro_depth_;
  frames_.pop_back();
  return true;
}

void InputStack::pop_to_main() {
  while (pop()) {
  }
}

char InputStack::take_file_letter() {
  char letter = next_file_letter_;
  // After "Z" the letter sticks at "+" however many files follow.
  if (next_file_letter_ != '+') next_file_letter_ = next_file_letter_ == 'Z' ? '+' : static_cast<char>(next_file_letter_ + 1);
  return letter;
}

bool InputStack::seek(const InputMark& m) {
  if (top().serial != m.serial || !top().stream) return false;
  return top().stream->seek(m.position);
}
