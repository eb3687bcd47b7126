BUILD ?= build
JOBS ?= $(shell nproc)
# One build of the program for running, installing, measuring and testing: a
# CMake Release build (-O2 -DNDEBUG), with the tests where GoogleTest is
# installed (BUILD_TESTING, on by default).
# Warnings are errors here (WERROR=OFF turns that off).
WERROR ?= ON
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVALSCOPE_WERROR=$(WERROR) >/dev/null

.PHONY: all program build run test clean

all: program

# The program alone, build/valscope: a C++20 compiler, CMake, pkg-config and
# the terminfo library are all it needs.
program:
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target valscope

run: program
	./$(BUILD)/valscope

# The program and the tests, which need GoogleTest.
build:
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(LINT_BUILD) $(DEB_BUILD)

.PHONY: asan fuzz lint install uninstall

# The whole test suite built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report ends the run and fails it. The tests
# run in one process: a sanitized start of the test binary costs a fraction
# of a second, which ctest's process per test would pay for every test.
ASAN_BUILD ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DVALSCOPE_SANITIZE=ON -DVALSCOPE_WERROR=$(WERROR) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ./valscope_tests --gtest_brief=1

# Each fuzzer for FUZZ_SECONDS, starting from its seeds in tests/fuzz/corpus.
# The inputs it finds are kept in $(FUZZ_BUILD)/corpus, its log in
# $(FUZZ_BUILD)/<target>.log, and an input that breaks a property in
# $(FUZZ_BUILD)/artifacts.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_TARGETS ?= $(notdir $(wildcard tests/fuzz/corpus/*))

fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DBUILD_TESTING=OFF -DVALSCOPE_FUZZ=ON -DVALSCOPE_WERROR=$(WERROR) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$target; \
		echo "fuzz_$$target: $(FUZZ_SECONDS) s"; \
		if ! $(SANITIZER_ENV) $(FUZZ_BUILD)/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) \
			-timeout=10 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$target- \
			$(FUZZ_BUILD)/corpus/$$target tests/fuzz/corpus/$$target \
			>$(FUZZ_BUILD)/$$target.log 2>&1; then \
			tail -n 60 $(FUZZ_BUILD)/$$target.log; exit 1; \
		fi; \
		grep -E '^stat::(number_of_executed_units|new_units_added)' $(FUZZ_BUILD)/$$target.log; \
	done

# clang-format and clang-tidy over the program's sources, the tests and the
# benchmarks, with the compile commands of $(LINT_BUILD) (configured only,
# with the benchmarks, which need Google Benchmark's headers; not built).
# clang-tidy also reports what it finds in the headers of these folders that
# a unit includes (.clang-tidy's HeaderFilterRegex names the same folders):
# base/, which holds only headers, is checked that way.
LINT_BUILD ?= build-lint
LINT_SOURCES = $(shell find base runtime platform converter tests bench -name '*.cpp' -o -name '*.h') \
	main.cpp
LINT_UNITS = $(filter-out tests/fuzz/main/%,$(filter %.cpp,$(LINT_SOURCES)))

lint:
	cmake -S . -B $(LINT_BUILD) -DCMAKE_BUILD_TYPE=Release -DVALSCOPE_BENCH=ON >/dev/null
	@status=0; \
	clang-format --dry-run -Werror $(LINT_SOURCES) || status=1; \
	printf '%s\n' $(LINT_UNITS) | \
		xargs -P $(JOBS) -n 1 clang-tidy -p $(LINT_BUILD) --quiet --warnings-as-errors='*' \
		--extra-arg=-Wno-ignored-optimization-argument \
		2>$(LINT_BUILD)/clang-tidy.err || status=1; \
	grep -v 'warnings\? generated\.$$' $(LINT_BUILD)/clang-tidy.err >&2; \
	exit $$status

# The Release program, stripped, as bin/valscope and its manual page as
# share/man/man1/valscope.1 under PREFIX, inside DESTDIR. The files installed
# are listed, without DESTDIR, in $(BUILD)/install_manifest.txt;
# uninstall removes them, inside the same DESTDIR.
PREFIX ?= /usr/local
MANIFEST = $(BUILD)/install_manifest.txt

install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	@test -f $(MANIFEST) || { echo "$(MANIFEST): nothing was installed from here" >&2; exit 1; }
	sed 's|^|$(DESTDIR)|' $(MANIFEST) | xargs -d '\n' rm -f --
	rm -f $(MANIFEST)

.PHONY: bench

# The benchmarks of bench/run.sh: $(BUILD)/valscope against awk and cat on
# BENCH_LINES generated lines, in turns, BENCH_ROUNDS times; its peak memory;
# a terminal session on a pseudo-terminal; the micro-benchmarks. The bench
# programs are built in $(BENCH_BUILD), apart from the tests. AWK chooses
# the awk.
BENCH_BUILD ?= build-bench
BENCH_ROUNDS ?= 5
BENCH_LINES ?= 1000000

bench: program
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVALSCOPE_BENCH=ON \
		-DVALSCOPE_WERROR=$(WERROR) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target benchmarks
	BENCH_ROUNDS=$(BENCH_ROUNDS) BENCH_LINES=$(BENCH_LINES) sh bench/run.sh $(BUILD)/valscope $(BENCH_BUILD)

.PHONY: deb

# The Debian package, $(DEB_BUILD)/valscope_<version>_<arch>.deb, with its
# .changes and .buildinfo beside it: dpkg-buildpackage in a copy of the tree
# without the build folders and the version control, so that nothing built
# here goes into the package. The package's build runs the tests unless
# DEB_BUILD_OPTIONS has nocheck.
DEB_BUILD ?= build-deb
DEB_VERSION = $(shell dpkg-parsechangelog -S Version)
DEB_UPSTREAM = $(shell dpkg-parsechangelog -S Version | sed 's/-[^-]*$$//')
DEB_TREE = $(DEB_BUILD)/valscope-$(DEB_UPSTREAM)

deb:
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_TREE)
	tar -cf - --exclude-vcs --exclude=./build --exclude='./build-*' . | tar -xf - -C $(DEB_TREE)
	cd $(DEB_TREE) && dpkg-buildpackage -us -uc -b -j$(JOBS)
	@ls $(DEB_BUILD)/valscope_$(DEB_VERSION)_*.deb
