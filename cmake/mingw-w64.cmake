# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads,
# which std::thread and Qt's own threads need) against a Qt kit built the same
# way. scripts/windows.sh passes it; VELMOOR_QT_KIT names the kit's folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMOOR_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMOOR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMOOR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMOOR_MINGW}-windres)
set(CMAKE_AR /usr/bin/${VELMOOR_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${VELMOOR_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT DEFINED VELMOOR_QT_KIT)
  set(VELMOOR_QT_KIT "$ENV{VELMOOR_QT_KIT}")
endif()
if(NOT EXISTS "${VELMOOR_QT_KIT}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR "VELMOOR_QT_KIT (${VELMOOR_QT_KIT}) holds no Qt for Windows")
endif()
set(VELMOOR_QT_KIT "${VELMOOR_QT_KIT}" CACHE PATH "Qt for Windows (mingw-w64)")

# The kit's moc, rcc and uic are the host's own Qt tools of the same version.
set(QT_HOST_PATH /usr CACHE PATH "Host Qt prefix")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt CMake folder")

# Headers, libraries and packages of the target only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMOOR_MINGW} ${VELMOOR_QT_KIT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMOOR_QT_KIT)

# Windows programs built here run under wine: the icon renderer at build
# time, and every test through CTest.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${VELMOOR_QT_KIT})
