# How every target of the project is compiled: the language, the warnings, the hardening of
# Debian's package builds and, when asked for, the sanitizers. Each library and program links
# the interface target tolvane_options by name.
add_library(tolvane_options INTERFACE)
target_compile_features(tolvane_options INTERFACE cxx_std_20)
# Plain C++20, not the GNU dialect: a property of each target, which an interface target
# cannot carry.
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(tolvane_options INTERFACE
  -Wall -Wextra -Wpedantic -Woverloaded-virtual -Wnon-virtual-dtor -Wold-style-cast)

if(TOLVANE_SANITIZE OR TOLVANE_FUZZ)
  # Any error ends the run, so that a test or a fuzzer sees it.
  target_compile_options(tolvane_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tolvane_options INTERFACE -fsanitize=address,undefined)
  # GCC's flow analysis sees through the sanitizers' checks and reports values as maybe
  # uninitialized where they are not (in libstdc++'s <regex>, for one); the build without
  # sanitizers keeps that warning.
  target_compile_options(tolvane_options INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()
if(TOLVANE_FUZZ)
  # Coverage for the fuzzers in every library they link.
  target_compile_options(tolvane_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# The hardening Debian builds its packages with, as dpkg-buildflags gives it with every
# hardening feature on (DEB_BUILD_MAINT_OPTIONS from the environment when a packager sets
# it): fortified libc calls, the stack protector, a read-only relocation table bound at
# start (relro, bindnow). The build type keeps choosing optimization and debug information,
# and the prefix maps (which name the folder dpkg-buildflags ran in) are left out. The
# sanitizer builds go without: their runtime replaces the fortified calls.
option(TOLVANE_HARDENING "Compile and link with the hardening flags of dpkg-buildflags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(TOLVANE_HARDENING AND DPKG_BUILDFLAGS AND NOT (TOLVANE_SANITIZE OR TOLVANE_FUZZ))
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(maint_options "hardening=+all")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maint_options}" ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-O.*|-g.*|-f[a-z]+-prefix-map=.*)$")
    foreach(flag IN LISTS flags)
      if(kind STREQUAL "LDFLAGS")
        target_link_options(tolvane_options INTERFACE ${flag})
      elseif(flag MATCHES "_FORTIFY_SOURCE")
        # Fortified calls need an optimized build; without one the C library warns.
        target_compile_options(tolvane_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:${flag}>)
      else()
        target_compile_options(tolvane_options INTERFACE ${flag})
      endif()
    endforeach()
  endforeach()
endif()
