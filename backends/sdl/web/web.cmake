# Brings the web target into the project's own build without changing the root CMakeLists.txt:
# scripts/web configures the whole project with emcmake and
#   -DCMAKE_PROJECT_INCLUDE=backends/sdl/web/web.cmake
# which CMake includes right after the root's project(). It points pkg-config at the libraries
# that scripts/web-setup built for WebAssembly (never the machine's own) and, at the end of the
# root's CMakeLists.txt when every library target exists, includes targets.cmake (a deferred
# call may not add a subdirectory, so the web targets live in the root directory).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "backends/sdl/web/web.cmake: configure the web build with emcmake (scripts/web)")
endif()
set(BRISAMO_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "Libraries built by scripts/web-setup")
if(NOT EXISTS "${BRISAMO_WEB_DEPS}/lib/pkgconfig/sdl2.pc")
  message(FATAL_ERROR "${BRISAMO_WEB_DEPS} holds no WebAssembly libraries: run scripts/web-setup")
endif()
# Set for the configure step itself, so a re-run started by the build sees the same libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${BRISAMO_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# pkg-config's -L folder lies outside emscripten's sysroot, where CMake's library search looks
# for a cross build, so the libraries are linked by name from this folder.
add_link_options(-L${BRISAMO_WEB_DEPS}/lib)
# (A deferred call's arguments are read when it runs, hence the variable.)
set(brisamo_web_targets ${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${brisamo_web_targets})
