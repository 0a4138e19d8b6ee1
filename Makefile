# The two commands: `make demo` and `make test`. Both install what they need from Debian's
# packages first (only what is missing), configure into build/ and build everything.

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

DEB_PACKAGES := cmake make g++ pkg-config ccache \
  qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  xvfb xauth x11-utils imagemagick xdotool clang tzdata libgeographiclib-dev \
  dpkg-dev file libcap2-bin lintian

# Test peers whose packages would start a system service: installed with services kept from
# starting (a policy-rc.d of our own only while apt runs, when the system has none), so the
# tests' private `chronyd -x` is the only one that ever runs (its unit is disabled as well).
PEER_PACKAGES := chrony

# The build tree is configured for the package's prefix; `make install` installs under PREFIX
# (and DESTDIR when given), reconfiguring the tree for it. The install target (not `cmake
# --install`) relinks the installed copies for their run path first.
PACKAGE_PREFIX := /usr
PREFIX         ?= /usr/local

.PHONY: all deps configure build test demo clean install package

all: build

# Shell lines that leave in $$missing those of the packages $(1) not installed, and in $$SUDO
# what runs a command as root.
missing_packages = missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ "$$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

deps:
	@$(call missing_packages,$(DEB_PACKAGES)); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	@$(call missing_packages,$(PEER_PACKAGES)); \
	if [ -n "$$missing" ]; then \
	  echo "Installing test peers (their services are not started):$$missing"; \
	  policy=/usr/sbin/policy-rc.d; ours=; \
	  if [ ! -e $$policy ]; then printf '#!/bin/sh\nexit 101\n' | $$SUDO tee $$policy >/dev/null && $$SUDO chmod 755 $$policy && ours=1; fi; \
	  $$SUDO apt-get update -qq; \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; status=$$?; \
	  if [ -n "$$ours" ]; then $$SUDO rm -f $$policy; fi; \
	  if command -v systemctl >/dev/null; then $$SUDO systemctl disable chrony.service >/dev/null 2>&1 || true; fi; \
	  exit $$status; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PACKAGE_PREFIX)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

demo: build
	./tools/demo.sh $(BUILD)

install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD) -j$(JOBS) --target install

# build/<package>_<version>_<arch>.deb: tessaro, libeventlink1, libtestools1, tessaro-dev, tessaro-tools
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
