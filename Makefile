# Front door for people: `make demo` and `make test` install the Debian
# packages they need and lack (scripts/need_packages.sh), then build what
# they need.  The demo builds dezek alone, in Release, in a folder of its
# own, without the test libraries.
BUILD ?= build
DEMO_BUILD ?= build-demo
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

demo:
	sh scripts/need_packages.sh demo
	cmake -S . -B $(DEMO_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DDEZEK_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(DEMO_BUILD) --target dezek
	$(DEMO_BUILD)/dezek l samples/demo.zek
	$(DEMO_BUILD)/dezek t samples/demo.zek
	rm -rf $(DEMO_BUILD)/demo-out
	$(DEMO_BUILD)/dezek x samples/demo.zek $(DEMO_BUILD)/demo-out/
	find $(DEMO_BUILD)/demo-out | sort

test:
	sh scripts/need_packages.sh test
	$(MAKE) all
	cd $(BUILD) && ctest --output-on-failure -j2

asan:
	sh scripts/need_packages.sh test
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DDEZEK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j2

# Every fuzz target for FUZZ_SECONDS over its seeds and kept fault inputs
# (clang, AddressSanitizer, UndefinedBehaviorSanitizer); a fault fails the
# run and leaves its input in $(FUZZ_BUILD)/fuzz-artifacts.  Warnings are
# held to gcc's verdict in the other builds, which compile the same sources.
fuzz:
	sh scripts/need_packages.sh fuzz
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) \
	  -DDEZEK_FUZZ=ON -DDEZEK_SANITIZE=ON -DDEZEK_TESTS=OFF -DDEZEK_BENCH=OFF -DDEZEK_WERROR=OFF
	cmake --build $(FUZZ_BUILD)
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench:
	sh scripts/need_packages.sh bench
	cmake -S . -B build-bench $(GENERATOR) -DDEZEK_BENCH=ON -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build-bench
	for b in build-bench/*_bench; do $$b; done
	bash bench/pack_compare.sh build-bench/zekpack
	bash bench/pack_scale.sh build-bench/zekpack build-bench/dezek
	bash bench/whole_run.sh build-bench
	bash bench/hostile_cost.sh build-bench

clean:
	rm -rf $(BUILD) $(DEMO_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-bench
