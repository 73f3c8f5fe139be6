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

.PHONY: all
all:
	cmake -S . -B build $(cmake_flags)
	+cmake --build build --target limn_deliverables
	cmake --install build
