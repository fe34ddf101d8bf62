#!/usr/bin/env bash
# Sets up Tolvane on a Debian 12 machine: installs the Debian packages it needs,
# configures and builds it, then either starts the program or runs every test.
#
#   ./setup.sh run [OPTION...]   install what building and running need, build the program
#                                and its sound module, start it (options as tolvane --help)
#   ./setup.sh test              install everything, build everything (tests, benchmarks)
#                                and run every test through ctest
#   ./setup.sh packages          install every missing Debian package (what test needs),
#                                nothing more
#
# With TOLVANE_WARNINGS_AS_ERRORS=ON in the environment every compiler warning is an error
# (CI builds so).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$here/build"
mode=${1:-}
shift || true

# What building and running the program need.
run_packages=(
  # build; dpkg-buildflags (dpkg-dev) gives the hardening flags Debian builds with
  cmake ninja-build g++ pkg-config dpkg-dev
  # the toolkit: widgets, networking
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
  # the sound cues: the sound server's client library
  libpulse-dev
  # the program's own check for a display
  libxcb1-dev
  # the mount table, read for the search of the drives
  libmount-dev
  # the machine the game runs on, with the 32-bit loader the game (a 32-bit program) needs
  wine wine64 wine32:i386
  # a font for the window where MS Sans Serif is missing
  fonts-dejavu-core fonts-liberation
)
# Where there is no display, run starts the program on a virtual one and takes a screenshot.
headless_packages=(xvfb xauth x11-utils imagemagick)
# What the tests, the benchmarks, the fuzzers and CI need besides.
test_packages=(
  "${headless_packages[@]}"
  # tests
  libgtest-dev libgmock-dev
  # the tests' stand-in for the game: a 32-bit Windows program built with mingw-w64
  gcc-mingw-w64-i686
  # the sound tests: a private sound server to record, and real pointer events on the display
  pulseaudio pulseaudio-utils xdotool
  # ping tests: network namespaces and the reference ping
  iproute2 iputils-ping procps
  # the asset script
  python3 sox
  # the Debian package: cpack's dependency reading, Debian's package checks, and the checks of
  # its desktop entry and AppStream file
  file lintian desktop-file-utils appstream
  # the search tests' own file systems (a slow folder, a share that must not be entered), and
  # the search benchmark's parallel reference walker
  fuse3 libfuse3-dev fd-find
  # fuzzing with libFuzzer (clang), and the sanitizer runtimes it and the test build use
  clang libclang-rt-14-dev
  # the layout check CI makes (scripts/check-format)
  clang-format
)

case "$mode" in
  run) ;;
  test | packages) [ $# -eq 0 ] || { echo "usage: $0 $mode" >&2; exit 2; } ;;
  *) echo "usage: $0 run [--prefix DIR] [--wine PATH] | test | packages" >&2; exit 2 ;;
esac

# A display this session can reach; run needs the virtual display's packages only without one.
has_display() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] || return 1
  command -v xdpyinfo >/dev/null || return 0
  xdpyinfo >/dev/null 2>&1
}
packages=("${run_packages[@]}")
if [ "$mode" = run ]; then
  has_display || packages+=("${headless_packages[@]}")
else
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  install_cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  # wine32 is an i386 package: the architecture comes first, then the package lists know it.
  if [[ " ${missing[*]} " == *" wine32:i386 "* ]] && [ "$(dpkg --print-architecture)" != i386 ] &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    install_cmd="dpkg --add-architecture i386 && $install_cmd"
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "Tolvane needs these Debian packages: ${missing[*]}" >&2
    echo "Run this as root, then run $0 $mode again:" >&2
    echo "  sudo sh -c '$install_cmd'" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  sh -c "$install_cmd"
fi
[ "$mode" = packages ] && exit 0

# run builds the program and its sound module only; test turns the tests and benchmarks on
# (BUILD_TESTING) and builds everything. A build folder that test configured keeps its tests.
configure=(-S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_COMPILE_WARNING_AS_ERROR="${TOLVANE_WARNINGS_AS_ERRORS:-OFF}")
if [ "$mode" = test ]; then
  cmake "${configure[@]}" -DBUILD_TESTING=ON
  cmake --build "$build" --parallel "$(nproc)"
  exec ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
fi
cmake "${configure[@]}"
cmake --build "$build" --parallel "$(nproc)" --target tolvane tolvane_audio

exec "$here/scripts/run-tolvane" "$build" "$@"
