# Shared build rules for every module of the project.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(SDL2 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# CMake's own module: Debian's Bullet config file is broken.
find_package(Bullet REQUIRED MODULE)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(EGL IMPORTED_TARGET egl)

set(FF_WARNINGS -Wall -Wextra)
if(FF_SANITIZE)
  set(FF_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
# A file MODULES in the folder may fix the order (one folder per line).
function(ff_add_subfolders)
  set(base ${CMAKE_CURRENT_SOURCE_DIR})
  set(ordered "")
  if(EXISTS ${base}/MODULES)
    file(STRINGS ${base}/MODULES ordered)
  endif()
  file(GLOB children RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ordered)
      list(APPEND ordered ${child})
    endif()
  endforeach()
  foreach(child IN LISTS ordered)
    if(IS_DIRECTORY ${base}/${child} AND EXISTS ${base}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(ff_target_defaults target)
  target_compile_options(${target} PRIVATE ${FF_WARNINGS} ${FF_SAN_FLAGS})
  target_link_options(${target} PRIVATE ${FF_SAN_FLAGS})
endfunction()

# ff_module(name SOURCES ... DEPENDS ...)
# A module is a shared library, so the static type registrations in its
# translation units always run; include paths are rooted at the repository.
function(ff_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(NOT M_SOURCES)
    # A module being started has no sources yet: keep the tree configurable.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// no sources yet\n")
    endif()
    set(M_SOURCES ${empty})
  endif()
  add_library(${name} SHARED ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPENDS} PRIVATE ${M_PRIVATE_DEPENDS})
  ff_target_defaults(${name})
  target_compile_options(${name} INTERFACE ${FF_SAN_FLAGS})
  target_link_options(${name} INTERFACE ${FF_SAN_FLAGS})
  set_property(GLOBAL APPEND PROPERTY FF_ALL_MODULES ${name})
endfunction()

# ff_test(name SOURCES ... DEPENDS ...): one GoogleTest executable, its tests
# registered with CTest one by one.
# NO_LEAK_CHECK: suites that make GL contexts run without the leak checker
# (see NoLeakCheck.cpp); AddressSanitizer's other checks stay on.
function(ff_test name)
  cmake_parse_arguments(T "NO_LEAK_CHECK" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  set(extra "")
  if(T_NO_LEAK_CHECK AND FF_SANITIZE)
    set(extra ${PROJECT_SOURCE_DIR}/cmake/NoLeakCheck.cpp)
  endif()
  add_executable(${name} ${T_SOURCES} ${extra})
  target_link_libraries(${name} PRIVATE ${T_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  ff_target_defaults(${name})
  include(GoogleTest)
  # One environment entry only: a list would be split into separate properties.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "FF_ASSETS=${FF_ASSETS_DIR}" LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# ff_bench(name SOURCES ... DEPENDS ...): a benchmark executable run by bench/run.
function(ff_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPENDS} benchmark::benchmark)
  ff_target_defaults(${name})
  set_property(GLOBAL APPEND PROPERTY FF_BENCHMARKS ${name})
endfunction()

# Where the assets of the build live (sources plus generated files).
set(FF_ASSETS_DIR ${PROJECT_BINARY_DIR}/assets CACHE INTERNAL "")
