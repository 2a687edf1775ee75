# lexdrill: `make run` builds and starts the drill; `make test` builds and runs every test.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
# make test-cross: the processor (arm64, or s390x, which is big-endian) and its build directory.
ARCH       ?= arm64
CROSS_BUILD ?= build-$(ARCH)
PACKAGE_BUILD ?= build-package
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 12
# Warnings as errors (ON or OFF): off by default; CI exports WERROR=ON. The sanitizer and fuzz
# builds always have it on.
WERROR     ?= OFF
# make install and make uninstall: where to (PREFIX), staged under DESTDIR when given.
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all run test test-sanitize test-cross test-arm64 fuzz bench release install uninstall \
  package test-package deps-build format format-check clean

all: $(BUILD)/lexdrill

# The drill alone needs only a compiler and cmake: a first configure leaves the tests out
# (`make test` turns them on in the same build directory).
$(BUILD)/CMakeCache.txt: | deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXDRILL_TESTS=OFF \
	  -DLEXDRILL_WERROR=$(WERROR)

$(BUILD)/lexdrill: $(BUILD)/CMakeCache.txt FORCE | deps-build
	cmake --build $(BUILD) -j $(JOBS) --target lexdrill

run: $(BUILD)/lexdrill
	@./$(BUILD)/lexdrill

# Every test: unit tests, end-to-end tests (redirected streams and tmux), and the install,
# package and manual page checks.
test:
	@bash scripts/install-deps test package
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXDRILL_TESTS=ON \
	  -DLEXDRILL_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 120

# The same tests, built with clang and the address and undefined-behaviour sanitizers.
test-sanitize:
	@bash scripts/install-deps test sanitize package
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DLEXDRILL_SANITIZE=ON -DLEXDRILL_TESTS=ON -DLEXDRILL_WERROR=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

# A cross build (ARCH=arm64 or s390x, run under qemu-user): its unit tests, then the end-to-end
# tests on redirected streams, driven from this machine's own test build (`make test` first).
# The terminal tests stay on this machine's build. The cross build has no debug information:
# nobody reads it under an emulator, and it is a fifth of the build's time.
CROSS_CPU = $(if $(filter arm64,$(ARCH)),aarch64,$(ARCH))
CROSS_REDIRECTED_TESTS = Runs/TranscriptTest.*:StreamInputTest.*:StreamOutputTest.*:BreakTest.*:$\
  BellTest.*:ArithmeticFaultTest.*:StartUpTest.*:LongInputTest.*:AnswerBytesTest.*:$\
  OutputFaultTest.AnOutputThatFails*:OutputFaultTest.StartUps*:OutputFaultTest.EachWayAWrite*:$\
  InputFaultTest.NoInputAtAll*:InputFaultTest.APipeWithNothing*:InputFaultTest.AFailedRead*:$\
  WordListRunTest.*:WordListRefusalTest.OneLine*
test-cross:
	@case '$(ARCH)' in arm64 | s390x) ;; \
	  *) echo "make test-cross: ARCH is arm64 or s390x, not '$(ARCH)'" >&2; exit 2 ;; esac
	@bash scripts/install-deps test cross
	cmake -S . -B $(CROSS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/$(CROSS_CPU)-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -DNDEBUG' \
	  -DLEXDRILL_TESTS=ON -DLEXDRILL_WERROR=$(WERROR)
	cmake --build $(CROSS_BUILD) -j $(JOBS)
	cd $(CROSS_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
	cmake --build $(BUILD) -j $(JOBS) --target e2e_tests
	LEXDRILL_RUNNER="$$(command -v qemu-$(CROSS_CPU)-static) -L /usr/$(CROSS_CPU)-linux-gnu" \
	  LEXDRILL_BINARY_DIR=$(abspath $(CROSS_BUILD)) \
	  $(BUILD)/tests/e2e/e2e_tests --gtest_brief=1 --gtest_filter='$(CROSS_REDIRECTED_TESTS)'

# The arm64 build's name from before there were two.
test-arm64:
	$(MAKE) test-cross ARCH=arm64

# A bounded run of every fuzz target (FUZZ_SECONDS each); see fuzz/README.md to run longer.
fuzz:
	@bash scripts/install-deps build fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DLEXDRILL_TESTS=OFF -DLEXDRILL_FUZZ=ON -DLEXDRILL_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_BUILD=$(FUZZ_BUILD) bash fuzz/run-all

bench:
	@bash scripts/install-deps bench
	bash bench/run

# The Release build that install and package take, in a directory of its own so that the test
# build is left as it is. It is configured once (and again for another WERROR). Root, in a
# checkout someone else owns (`sudo make install`), builds as that owner (scripts/as-owner)
# and gives back what an earlier root build left, so that the tree stays the owner's.
AS_OWNER = bash scripts/as-owner
release: | deps-build
	@$(AS_OWNER) --give-back $(RELEASE_BUILD)
	@grep -qsx 'LEXDRILL_WERROR:BOOL=$(WERROR)' $(RELEASE_BUILD)/CMakeCache.txt || \
	  $(AS_OWNER) cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DLEXDRILL_TESTS=OFF \
	    -DLEXDRILL_WERROR=$(WERROR)
	$(AS_OWNER) cmake --build $(RELEASE_BUILD) -j $(JOBS)

# bin/lexdrill (stripped), the manual page and the copyright file under PREFIX, staged under
# DESTDIR when given; the record of what it wrote (in $(RELEASE_BUILD)/) goes to the owner too.
INSTALL_ROOT = DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))"
install: release
	$(INSTALL_ROOT) cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)"
	@$(AS_OWNER) --give-back $(RELEASE_BUILD)

# Removes what the last `make install` wrote, with the same PREFIX and DESTDIR: its files, and
# the directories it created once they are empty.
uninstall:
	$(INSTALL_ROOT) cmake -D BUILD=$(RELEASE_BUILD) -D PREFIX="$(PREFIX)" -P cmake/Uninstall.cmake

# The Debian package, lexdrill_<version>_<arch>.deb in $(RELEASE_BUILD)/; made under umask 022,
# since CPack gives the archive's own members the modes of the files it writes for them, so
# that the same sources give the same bytes whatever the caller's umask.
package: release
	@bash scripts/install-deps package
	umask 022 && $(AS_OWNER) cmake --build $(RELEASE_BUILD) --target package

# The packages and the installs checked as a user and a Debian maintainer meet them
# (tests/install/package_checks.sh): make package's .deb with lintian and hardening-check, make
# install and make uninstall, `sudo make install` first in a fresh checkout, and
# dpkg-buildpackage on a clean copy, with its tests (DEBIAN_TESTS=no: without them).
DEBIAN_TESTS ?= yes
test-package:
	@bash scripts/install-deps debian
	JOBS=$(JOBS) PACKAGE_BUILD=$(PACKAGE_BUILD) bash tests/install/package_checks.sh \
	  $(if $(filter no,$(DEBIAN_TESTS)),--nocheck)

deps-build:
	@bash scripts/install-deps build

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails when a tracked source is not formatted as .clang-format says.
format-check:
	@bash scripts/install-deps format
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(PACKAGE_BUILD) build-arm64 \
	  build-s390x

FORCE:
