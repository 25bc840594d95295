# Front door for people: `make demo` and `make test` build what they need.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
CMAKE_FLAGS ?=
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all demo test asan fuzz bench clean

all: $(BUILD)/build.ninja
	cmake --build $(BUILD)

$(BUILD)/build.ninja $(BUILD)/Makefile:
	cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS)

demo: all
	$(BUILD)/dezek l samples/demo.zek
	$(BUILD)/dezek t samples/demo.zek
	rm -rf $(BUILD)/demo-out
	$(BUILD)/dezek x samples/demo.zek $(BUILD)/demo-out/
	find $(BUILD)/demo-out | sort

test: all
	cd $(BUILD) && ctest --output-on-failure -j2

asan:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DDEZEK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j2

# Every fuzz target for FUZZ_SECONDS over its seeds and kept fault inputs
# (clang, AddressSanitizer, UndefinedBehaviorSanitizer); a fault fails the
# run and leaves its input in $(FUZZ_BUILD)/fuzz-artifacts.  Warnings are
# held to gcc's verdict in the other builds, which compile the same sources.
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) \
	  -DDEZEK_FUZZ=ON -DDEZEK_SANITIZE=ON -DDEZEK_TESTS=OFF -DDEZEK_BENCH=OFF -DDEZEK_WERROR=OFF
	cmake --build $(FUZZ_BUILD)
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench:
	cmake -S . -B build-bench $(GENERATOR) -DDEZEK_BENCH=ON -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build-bench
	for b in build-bench/*_bench; do $$b; done
	bash bench/pack_compare.sh build-bench/zekpack
	bash bench/pack_scale.sh build-bench/zekpack build-bench/dezek
	bash bench/whole_run.sh build-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-bench
