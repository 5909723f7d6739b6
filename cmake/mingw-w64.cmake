# Cross-compiles for Windows with mingw-w64's POSIX-thread compilers; tests run under Wine.
#   -DTARVIX_ARCH=x86_64 (the default, what desktops run) or i686 (what the device runs)
set(TARVIX_ARCH x86_64 CACHE STRING "Target architecture: x86_64 or i686")
set_property(CACHE TARVIX_ARCH PROPERTY STRINGS x86_64 i686)
if(NOT TARVIX_ARCH MATCHES "^(x86_64|i686)$")
    message(FATAL_ERROR "TARVIX_ARCH is ${TARVIX_ARCH}; it must be x86_64 or i686")
endif()
# CMake reads this file again for its own check projects; they must see the same choice.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVIX_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TARVIX_ARCH})
set(TARVIX_TRIPLET ${TARVIX_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVIX_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIX_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIX_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TARVIX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Wine's loader for the architecture itself: the wine command starts the 32-bit loader
# whenever it is installed, and that hands a 64-bit program on to another process.
if(TARVIX_ARCH STREQUAL x86_64)
    find_program(TARVIX_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
else()
    find_program(TARVIX_WINE_LOADER NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
find_program(TARVIX_WINE_LOADER wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVIX_WINE_LOADER})
