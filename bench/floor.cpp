// The floor of a two-pass assembler: reads a source twice, line by line,
// through a buffered reader, and does trivial work on each line (counts the
// lines and the characters, and sums the first character). Any two-pass
// assembler does at least this much; the bench divides the assembler's
// time by this program's.
//
// usage: tavasm_floor file
#include <cstdio>
#include <cstdlib>

#include <sys/types.h>

namespace {

struct Counts {
  unsigned long lines = 0;
  unsigned long chars = 0;
  unsigned long first_sum = 0;
};

// One pass: each line in turn from stdio's buffer into a line buffer.
bool read_pass(const char* path, Counts& c) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, f)) > 0) {
    ++c.lines;
    c.chars += static_cast<unsigned long>(length);
    c.first_sum += static_cast<unsigned char>(line[0]);
  }
  std::free(line);
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavasm_floor file\n");
    return 2;
  }
  Counts c;
  for (int pass = 0; pass < 2; ++pass) {
    if (!read_pass(argv[1], c)) {
      std::fprintf(stderr, "tavasm_floor: cannot read %s\n", argv[1]);
      return 1;
    }
  }
  std::printf("%lu lines, %lu characters, first-character sum %lu\n", c.lines, c.chars, c.first_sum);
  return 0;
}
