# Cross-builds the program for 64-bit Windows with MinGW-w64, linked
# statically so that the .exe needs nothing beside it, and runs what it
# builds under Wine where Wine is found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(CMAKE_CXX_COMPILER NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++ REQUIRED)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian puts its loader outside PATH. The prefix lives in the build tree,
# and Wine's own diagnostics are silenced so that they do not mix with the
# program's. Wine 10's Wayland driver has libwayland print an error to the
# program's stderr where XDG_RUNTIME_DIR is unset, as in a container, a
# chroot or a login without systemd: the prefix, private to the tests,
# stands in for it, so the tests never reach a display server either.
find_program(STEPCASES_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(STEPCASES_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine
      XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all ${STEPCASES_WINE})
endif()
