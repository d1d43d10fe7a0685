# The browser build's libraries, as the targets the native build gets from
# find_package and pkg-config. Bullet, SQLite and SDL2 come compiled for
# WebAssembly by tools/web/build-deps.sh (FF_WEB_DEPS is its prefix); the
# header-only libraries are Debian's own headers, seen through a folder that
# holds only them, so no other native header is reachable.
include_guard(GLOBAL)

if(NOT FF_WEB_DEPS OR NOT EXISTS ${FF_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "FF_WEB_DEPS must name the prefix tools/web/build-deps.sh filled (tools/build-web.sh does)")
endif()

set(FF_WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${FF_WEB_HEADERS})
foreach(dir fmt spdlog nlohmann glm CLI stb)
  if(NOT EXISTS ${FF_WEB_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${FF_WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

# Every object is built with threads (shared memory, atomics), which the
# page then needs cross-origin isolation for (tools/serve-web.sh sends it).
add_library(ff_web_threads INTERFACE)
target_compile_options(ff_web_threads INTERFACE -pthread)
target_link_options(ff_web_threads INTERFACE -pthread)
add_library(Threads::Threads ALIAS ff_web_threads)

function(ff_web_interface name)
  cmake_parse_arguments(W "" "" "INCLUDES;DEFINES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${W_INCLUDES})
  target_compile_definitions(${name} INTERFACE ${W_DEFINES})
  target_link_libraries(${name} INTERFACE ${W_LIBS} ff_web_threads)
endfunction()

ff_web_interface(fmt::fmt INCLUDES ${FF_WEB_HEADERS} DEFINES FMT_HEADER_ONLY=1)
ff_web_interface(spdlog::spdlog INCLUDES ${FF_WEB_HEADERS} LIBS fmt::fmt)
ff_web_interface(nlohmann_json::nlohmann_json INCLUDES ${FF_WEB_HEADERS})
ff_web_interface(glm::glm INCLUDES ${FF_WEB_HEADERS})
ff_web_interface(CLI11::CLI11 INCLUDES ${FF_WEB_HEADERS})
ff_web_interface(SQLite::SQLite3 INCLUDES ${FF_WEB_DEPS}/include LIBS ${FF_WEB_DEPS}/lib/libsqlite3.a)
ff_web_interface(SDL2::SDL2 INCLUDES ${FF_WEB_DEPS}/include LIBS ${FF_WEB_DEPS}/lib/libSDL2.a)
# The calls go straight to emscripten's WebGL bindings (engine/render/Gl.hpp).
ff_web_interface(PkgConfig::EPOXY)

# Debian's stb is a compiled library; here its implementations are compiled
# from the same headers, once.
add_library(ff_web_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/web/StbImplementations.c)
target_include_directories(ff_web_stb SYSTEM PUBLIC ${FF_WEB_HEADERS} ${FF_WEB_HEADERS}/stb)
target_link_libraries(ff_web_stb PUBLIC ff_web_threads)
add_library(PkgConfig::STB ALIAS ff_web_stb)

set(BULLET_INCLUDE_DIRS ${FF_WEB_DEPS}/include/bullet)
set(BULLET_LIBRARIES ${FF_WEB_DEPS}/lib/libBulletDynamics.a ${FF_WEB_DEPS}/lib/libBulletCollision.a
                     ${FF_WEB_DEPS}/lib/libLinearMath.a)

# The code catches exceptions (bad files, parse errors); emscripten only
# throws and aborts unless every object is built to catch them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# A coroutine resuming another tail-calls it (symmetric transfer); every
# browser with WebAssembly threads and WebGL 2 that the page targets has tail calls.
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# libc++ 13 has coroutines only as <experimental/coroutine> (engine/core/time/Coroutine.hpp
# picks it); clang 14 warns that this form is going away, but this toolchain has no other.
add_compile_options(-Wno-deprecated-experimental-coroutine)
