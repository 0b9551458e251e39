# Cross-building quillboot.exe for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QB_MINGW x86_64-w64-mingw32)
# The POSIX thread model: the C++ library's threads and mutexes whole.
find_program(CMAKE_CXX_COMPILER NAMES ${QB_MINGW}-g++-posix ${QB_MINGW}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${QB_MINGW}-gcc-posix ${QB_MINGW}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QB_MINGW}-windres REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${QB_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run the programs under Wine where it is there.
find_program(QB_WINE NAMES wine wine64)
if(QB_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QB_WINE})
endif()
