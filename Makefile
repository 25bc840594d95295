# Front door for people: `make demo` and `make test` install the Debian
# packages they need and lack (scripts/need_packages.sh), then build what
# they need.  The demo builds dezek alone, in Release, in a folder of its
# own, without the test libraries.
BUILD ?= build
DEMO_BUILD ?= build-demo
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
RELEASE_BUILD ?= build-release
DEB_OUT ?= build-deb
FUZZ_SECONDS ?= 30
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# A test run that finds no test is a broken set-up, not a success.
CTEST := ctest --output-on-failure --no-tests=error -j2

.PHONY: all demo test asan tsan fuzz bench install deb clean FORCE

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD)

# Each build folder keeps the cmake command line it was configured with in
# FOLDER/.cmake-args, rewritten only when the line changes; a change makes
# cmake configure the folder again from an empty cache, so flags given now
# (-DDEZEK_WERROR=ON in CI) are never lost to a folder configured earlier
# without them, and flags dropped since do not linger in the cache.  Only
# the cache goes: `cmake --fresh` would also delete CMakeFiles/, which holds
# the object files, and so rebuild everything.  A folder without a cache is
# configured whatever its .cmake-args say.
#   $(call configured,FOLDER,CMAKE COMMAND LINE)
define configured_folder
$(1)/.cmake-args: FORCE
	@mkdir -p $(1)
	@printf '%s\n' '$(subst ','\'',$(2))' | cmp -s - $$@ || printf '%s\n' '$(subst ','\'',$(2))' >$$@

$(1)/CMakeCache.txt: $(1)/.cmake-args
	rm -f $$@
	$(2)
endef
configured = $(call configured_folder,$(1),$(strip $(2)))

$(eval $(call configured,$(BUILD),cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS)))
$(eval $(call configured,$(DEMO_BUILD),cmake -S . -B $(DEMO_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DDEZEK_TESTS=OFF $(CMAKE_FLAGS)))
$(eval $(call configured,$(RELEASE_BUILD),cmake -S . -B $(RELEASE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DDEZEK_TESTS=OFF $(CMAKE_FLAGS)))
$(eval $(call configured,$(ASAN_BUILD),cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DDEZEK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)))
$(eval $(call configured,$(TSAN_BUILD),cmake -S . -B $(TSAN_BUILD) $(GENERATOR) -DDEZEK_TSAN=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)))
$(eval $(call configured,$(BENCH_BUILD),cmake -S . -B $(BENCH_BUILD) $(GENERATOR) -DDEZEK_BENCH=ON -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)))
$(eval $(call configured,$(FUZZ_BUILD),CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) \
  -DDEZEK_FUZZ=ON -DDEZEK_SANITIZE=ON -DDEZEK_TESTS=OFF -DDEZEK_BENCH=OFF -DDEZEK_WERROR=OFF))

# The packages come first and the folder is configured by a second make, so
# that a Ninja installed just now is the generator it finds.
demo:
	sh scripts/need_packages.sh demo
	$(MAKE) $(DEMO_BUILD)/CMakeCache.txt
	cmake --build $(DEMO_BUILD) --target dezek
	$(DEMO_BUILD)/dezek l samples/demo.zek
	$(DEMO_BUILD)/dezek t samples/demo.zek
	rm -rf $(DEMO_BUILD)/demo-out
	$(DEMO_BUILD)/dezek x samples/demo.zek $(DEMO_BUILD)/demo-out/
	find $(DEMO_BUILD)/demo-out | sort

test:
	sh scripts/need_packages.sh test
	$(MAKE) all
	cd $(BUILD) && $(CTEST)

asan:
	sh scripts/need_packages.sh test
	$(MAKE) $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && $(CTEST)

# The tests of unpacking on several threads, under ThreadSanitizer: the
# library's comparison of thread counts and the golden scenarios of dezek
# (each run with one thread and with four).  Only what they need is built.
tsan:
	sh scripts/need_packages.sh test
	$(MAKE) $(TSAN_BUILD)/CMakeCache.txt
	cmake --build $(TSAN_BUILD) --target library_tests dezek zek zekbuild
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 $(CTEST) -R '^(ParallelExtractTest|ExtractTest|OutcomeTest)\.|^cli_(parallel_like_one_thread|crc_failure|cannot_create|full_disk|file_size_limit|volume_prompt_yes|volume_prompt_no|extract_tree|zek_extract|zek_test)$$'

# dezek, zek and zekpack with their manual pages under PREFIX (bin/ and
# share/man/man1/), the library, and the Python module when pybind11 is
# there (where PREFIX's python3 looks), built in Release in a folder of
# their own, without the test libraries.
install:
	sh scripts/need_packages.sh demo
	$(MAKE) $(RELEASE_BUILD)/CMakeCache.txt
	cmake --build $(RELEASE_BUILD) --target dezek_installed
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX)

# The Debian packages (dezek, libdezek0, libdezek-dev, python3-dezek) in
# DEB_OUT, built by dpkg-buildpackage from a copy of the source and checked
# by lintian (scripts/build_deb.sh).  DEB_BUILD_OPTIONS=nocheck skips the
# smoke test of the built commands.
deb:
	sh scripts/need_packages.sh deb
	DEB_PROFILES="$(DEB_PROFILES)" sh scripts/build_deb.sh $(DEB_OUT)

# Every fuzz target for FUZZ_SECONDS over its seeds and kept fault inputs
# (clang, AddressSanitizer, UndefinedBehaviorSanitizer); a fault fails the
# run and leaves its input in $(FUZZ_BUILD)/fuzz-artifacts.  Warnings are
# held to gcc's verdict in the other builds, which compile the same sources.
fuzz:
	sh scripts/need_packages.sh fuzz
	$(MAKE) $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD)
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench:
	sh scripts/need_packages.sh bench
	$(MAKE) $(BENCH_BUILD)/CMakeCache.txt
	cmake --build $(BENCH_BUILD)
	for b in $(BENCH_BUILD)/*_bench; do $$b; done
	bash bench/pack_compare.sh $(BENCH_BUILD)/zekpack
	bash bench/pack_scale.sh $(BENCH_BUILD)/zekpack $(BENCH_BUILD)/dezek
	bash bench/whole_run.sh $(BENCH_BUILD)
	bash bench/hostile_cost.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(DEMO_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(RELEASE_BUILD) $(DEB_OUT)
