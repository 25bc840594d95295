# Front door for people: `make demo` and `make test` build what they need.
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all demo test asan bench clean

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

bench:
	cmake -S . -B build-bench $(GENERATOR) -DDEZEK_BENCH=ON -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build-bench
	for b in build-bench/*_bench; do $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench
