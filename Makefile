# Top-level convenience targets; the real build is CMake.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CXX ?= g++

SECONDS ?= 30
FUZZ_DIR ?= /tmp/tavasm-fuzz
# The fixed-seed run of CI: inputs per target, and the time bound on each.
FUZZ_RUNS ?= 6000
FUZZ_CI_SECONDS ?= 240

.PHONY: all demo install test test-release bench compare fuzz fuzz-build fuzz-ci clean

# The release build is optimised with a profile of its own runs (g++):
# bench/profile.sh builds an instrumented assembler in build-profile/ and
# records what it does on generated sources and the test inputs. PGO=0
# builds without a profile.
PGO ?= 1
ifeq ($(PGO),1)
PROFILE_FLAGS = -DTAVASM_PROFILE_USE=$(CURDIR)/build-profile/data
else
PROFILE_FLAGS = -UTAVASM_PROFILE_USE
endif

all:
	@if [ "$(PGO)" = 1 ]; then JOBS=$(JOBS) bench/profile.sh $(CURDIR)/build-profile; fi
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(PROFILE_FLAGS) -DTAVASM_TESTS=OFF
	cmake --build build -j $(JOBS)

demo: all
	cd examples && ../build/tavasm demo.asm demo.obj demo.lst demo.txt -x --f; status=$$?; \
	  echo; echo "--- exit status $$status; written beside the source: demo.obj, demo.lst, demo.txt, demo.err"; \
	  echo "--- listing examples/demo.lst (ends with the cross-reference):"; cat demo.lst; \
	  echo "--- ROM image examples/demo.txt:"; cat demo.txt; echo; \
	  echo "--- error file examples/demo.err:"; cat demo.err 2>/dev/null || true
	cd examples/lib && rm -f ../macros.lib && ar rc ../macros.lib delay.asm setbits.asm
	cd examples && ../build/tavasm blink.asm blink.obj blink.lst -x -q; status=$$?; \
	  echo "--- macro library examples/macros.lib (members: $$(ar t macros.lib | tr '\n' ' '))"; \
	  echo "--- exit status $$status; listing examples/blink.lst:"; cat blink.lst; exit $$status
	cd examples && ../build/tavasm shout.asm shout.obj -q && ../build/tavlink shout.obj -o shout.out && \
	  echo "--- tavsim --stats shout.out (shout.obj linked by tavlink; the program's output, then the counts):" && \
	  ../build/tavsim --stats shout.out && \
	  echo "--- tavsim --test shout.out (each test_ routine on a fresh machine):" && \
	  ../build/tavsim --test shout.out
	cd examples/link && for m in startup main uart vectors; do ../../build/tavasm -q --s $$m.asm || exit 1; done; \
	  echo "--- linking examples/link with firmware.ld: firmware.out, its map and an Intel HEX image"; \
	  ../../build/tavlink startup.obj main.obj uart.obj vectors.obj -T firmware.ld -o firmware.out \
	    -Map firmware.map --ihex firmware.hex --print-memory-usage || exit 1; \
	  ../../build/tavdump -h firmware.out; echo "--- map examples/link/firmware.map:"; cat firmware.map

# Installs the programs (tavasm, tavdump, tavlink, tavsim) into $(PREFIX)/bin.
PREFIX ?= /usr/local
install: all
	cmake --install build --prefix "$(PREFIX)"

test:
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVASM_SANITIZE=ON -DTAVASM_TESTS=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The tests that run whole programs (end-to-end, golden cases, hostile and
# robustness inputs) against what `make` ships: the test binary is built in
# build/ beside the release programs, with their flags and profile, and the
# end-to-end tests run those very programs.
RELEASE_TESTS ?= ^(Smoke|BuildTree|Cases/GoldenCase|GoldenCases|Hostile|Robustness|PassText)\.
test-release: all
	cmake -S . -B build -DTAVASM_TESTS=ON
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS) -R '$(RELEASE_TESTS)'

# Every output of two builds compared on the same inputs (bench/compare.py):
# BASE= the build directory of the programs before a change, NEW= after.
NEW ?= build
compare:
	@if [ -z "$(BASE)" ]; then echo "make compare BASE=<build dir of the earlier programs> [NEW=build]"; exit 2; fi
	python3 bench/compare.py $(BASE) $(NEW)

bench: all
	@if [ -x bench/run.sh ]; then bench/run.sh; else echo "no benchmark yet"; fi

fuzz-build:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTAVASM_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

# Builds the libFuzzer targets with clang and runs each for $(SECONDS) seconds
# on a scratch corpus in $(FUZZ_DIR); fails on any finding.
fuzz: fuzz-build
	fuzz/run.sh build-fuzz $(FUZZ_DIR) $(SECONDS)

# The same with a fixed seed and $(FUZZ_RUNS) inputs per target: the same
# inputs on every run of the same build, so it passes or fails for a reason.
fuzz-ci: fuzz-build
	fuzz/run.sh build-fuzz $(FUZZ_DIR) $(FUZZ_CI_SECONDS) $(FUZZ_RUNS)

clean:
	rm -rf build build-test build-fuzz build-profile
