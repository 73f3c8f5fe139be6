# The package's build, run by `pkg install` in src/: the project's own CMake
# build of the modules, agents and libtrk64.so (no tests), installed into
# ../inst/<arch>/. pkg install moves that folder's contents into the
# package's architecture folder, which `pkg load` puts on the path: every
# module lies beside its agents and libtrk64.so, as in build/bin/.
OCTAVE_CONFIG ?= octave-config
arch := $(shell $(OCTAVE_CONFIG) -p CANONICAL_HOST_TYPE)-$(shell $(OCTAVE_CONFIG) -p API_VERSION)
cmake_flags := -DLIMN_TESTS=OFF -DLIMN_INSTALL_DIR=. -DCMAKE_INSTALL_PREFIX=$(CURDIR)/../inst/$(arch)
# The mkoctfile of the Octave that installs the package (pkg passes it,
# with " --verbose" after it in verbose mode).
ifneq ($(MKOCTFILE),)
cmake_flags += -DMKOCTFILE=$(firstword $(MKOCTFILE))
endif

# pkg install keeps a build's standard output to itself (and shows it only
# when the build fails): what is built goes to standard error, one line per
# step, so that a user sees the build move.
.PHONY: all
all:
	@echo "limnotrace: configuring the build (CMake), then building the modules and agents" >&2
	@cmake -S . -B build $(cmake_flags) >build-configure.log 2>&1 || { cat build-configure.log >&2; exit 1; }
	+@cmake --build build --target limn_deliverables 1>&2
	@cmake --install build >build-install.log 2>&1 || { cat build-install.log >&2; exit 1; }
	@echo "limnotrace: built and installed into the package's folder" >&2
