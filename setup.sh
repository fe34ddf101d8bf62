#!/usr/bin/env bash
# Sets up Tolvane on a Debian 12 machine: installs the Debian packages it needs,
# configures and builds it, then either starts the program or runs every test.
#
#   ./setup.sh run [OPTION...]   install, build and start Tolvane (options as tolvane --help)
#   ./setup.sh test              install, build and run every test through ctest
#   ./setup.sh packages          install the missing Debian packages, nothing more
#
# With TOLVANE_WARNINGS_AS_ERRORS=ON in the environment every compiler warning is an error
# (CI builds so).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$here/build"
mode=${1:-}
shift || true

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # the toolkit: widgets, networking
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
  # the sound cues: the sound server's client library
  libpulse-dev
  # tests
  libgtest-dev libgmock-dev
  # the machine the game runs on, with the 32-bit loader the game (a 32-bit program) needs
  wine wine64 wine32:i386
  # the tests' stand-in for the game: a 32-bit Windows program built with mingw-w64
  gcc-mingw-w64-i686
  # a display for machines without one, and screenshots of it
  xvfb xauth x11-utils imagemagick
  # the sound tests: a private sound server to record, and real pointer events on the display
  pulseaudio pulseaudio-utils xdotool
  # a font for the window where MS Sans Serif is missing
  fonts-dejavu-core fonts-liberation
  # ping tests: network namespaces and the reference ping
  iproute2 iputils-ping procps
  # the asset script
  python3 sox
  # the program's own check for a display
  libxcb1-dev
  # the Debian package: cpack's dependency reading, and the checks of its desktop entry and
  # AppStream file
  dpkg-dev file desktop-file-utils appstream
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
  *) echo "usage: $0 run [--prefix DIR] | test | packages" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  install_cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  # wine32 is an i386 package: the architecture comes first, then the package lists know it.
  if [ "$(dpkg --print-architecture)" != i386 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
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

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="${TOLVANE_WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$build" --parallel "$(nproc)"

if [ "$mode" = test ]; then
  exec ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
fi

exec "$here/scripts/run-tolvane" "$build" "$@"
