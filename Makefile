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
	build/release/bin/zorvan snapshot --scene boot --out demo-screens/boot.png
	build/release/bin/zorvan snapshot --scene demo --out demo-screens/game.png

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
# checked after every one; then the soak-labelled tests (the test presets leave that label out,
# so they run on the build folder itself).
SOAK_KILLS ?= 1000
soak: deps
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)
	build/release-tests/bin/hotupdate_soak_boot --kills $(SOAK_KILLS) --paced
	ctest --test-dir build/release-tests -L soak --output-on-failure

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@set -e; mkdir -p build/release/bench; for b in build/release/bin/bench_*; do echo "== $$b"; \
	  $$b --benchmark_out=build/release/bench/$$(basename $$b).json --benchmark_out_format=json; done
	@python3 scripts/bench-summary.py build/release/bench/*.json

# Each target runs FUZZ_JOBS processes for FUZZ_SECONDS (or until FUZZ_RUNS inputs when set). Any
# finding, undefined behaviour included, stops the run with a failure and leaves its input in
# build/fuzz/artifacts/; copy it into the target's corpus once fixed, where it replays as a test.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_RUNS ?= -1
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target zorvan_fuzz_targets
	@set -e; mkdir -p build/fuzz/artifacts; for f in build/fuzz/bin/fuzz_*; do \
	  name=$$(basename $$f); corpus=fuzz/$${name#fuzz_}/corpus; mkdir -p $$corpus; \
	  log=build/fuzz/artifacts/$$name.log; echo "== $$name (log: $$log)"; \
	  if ! $$f -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) -runs=$(FUZZ_RUNS) \
	      -artifact_prefix=build/fuzz/artifacts/$${name#fuzz_}- $$corpus >$$log 2>&1; then \
	    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' $$log | head -n 20; exit 1; fi; \
	  grep -E '^#[0-9]+' $$log | tail -n 1; done

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

lint: deps
	cmake --preset debug >/dev/null
	@git ls-files 'engine/*.cpp' 'src/*.cpp' 'tools/*.cpp' | xargs -P $(JOBS) -n 4 clang-tidy -p build/debug --quiet

clean:
	rm -rf build

# Many clients, one server: 200 boots at once against one nginx, each in its own network
# namespace (root). SCALE_ARGS passes options, e.g. SCALE_ARGS="--clients 500 --payload-kb 4096".
.PHONY: scale
scale: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target zorvan zorvan_demo_logic
	scripts/scale-boot.sh $(SCALE_ARGS) build/release
