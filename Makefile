# Entry points; each installs what is missing first.
JOBS ?= $(shell nproc)
CTEST_JOBS ?= $(JOBS)

.PHONY: deps demo test test-debug test-tsan test-release soak bench fuzz format lint clean

deps:
	@scripts/install-deps.sh

demo: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target zorvan
	build/release/bin/zorvan demo

test: test-debug test-tsan test-release

test-debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(CTEST_JOBS)

# Threaded tests again under ThreadSanitizer.
test-tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target zorvan_threaded_tests
	ctest --preset tsan -j $(CTEST_JOBS)

# Everything once more as shipped: optimised, no sanitizer (the sanitizer builds bypass the
# component slabs so that ASan sees each object).
test-release: deps
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)
	ctest --preset release-tests -j $(CTEST_JOBS)

# Kill at random: SOAK_KILLS boots against nginx, each sent SIGKILL mid-update, the data folder
# checked after every one; then the soak-labelled tests.
SOAK_KILLS ?= 1000
soak: deps
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)
	build/release-tests/bin/hotupdate_soak_boot --kills $(SOAK_KILLS) --paced
	ctest --preset release-tests -L soak -j $(CTEST_JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@set -e; for b in build/release/bin/bench_*; do echo "== $$b"; $$b; done

FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target zorvan_fuzz_targets
	@set -e; for f in build/fuzz/bin/fuzz_*; do \
	  name=$$(basename $$f); corpus=fuzz/$${name#fuzz_}/corpus; mkdir -p $$corpus; \
	  echo "== $$name"; $$f -max_total_time=$(FUZZ_SECONDS) $$corpus; done

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

lint: deps
	cmake --preset debug >/dev/null
	@git ls-files 'engine/*.cpp' 'src/*.cpp' 'tools/*.cpp' | xargs -P $(JOBS) -n 4 clang-tidy -p build/debug --quiet

clean:
	rm -rf build
