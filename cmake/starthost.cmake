# Shared helpers for the starthost areas.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(Threads REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

set(STARTHOST_WARNINGS -Wall -Wextra -Werror)

# starthost_area(NAME DEPS...): a static library from every .cpp of src/NAME.
function(starthost_area name)
  file(GLOB sources CONFIGURE_DEPENDS ${STARTHOST_ROOT}/src/${name}/*.cpp)
  if(NOT sources)
    # An area with nothing built yet still links what it stands on.
    add_library(starthost_${name} INTERFACE)
    target_include_directories(starthost_${name} INTERFACE ${STARTHOST_ROOT}/src)
    target_link_libraries(starthost_${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(starthost_${name} STATIC ${sources})
  target_include_directories(starthost_${name} PUBLIC ${STARTHOST_ROOT}/src)
  target_compile_options(starthost_${name} PRIVATE ${STARTHOST_WARNINGS})
  target_link_libraries(starthost_${name} PUBLIC ${ARGN})
endfunction()

# starthost_engine_part(SUB DEPS...): the engine sub-area src/engine/SUB as
# the static library starthost_engine_SUB, from its .cpp files and those of
# its internal/ folder.
function(starthost_engine_part sub)
  file(GLOB sources CONFIGURE_DEPENDS ${STARTHOST_ROOT}/src/engine/${sub}/*.cpp
                                      ${STARTHOST_ROOT}/src/engine/${sub}/internal/*.cpp)
  if(NOT sources)
    add_library(starthost_engine_${sub} INTERFACE)
    target_include_directories(starthost_engine_${sub} INTERFACE ${STARTHOST_ROOT}/src)
    target_link_libraries(starthost_engine_${sub} INTERFACE ${ARGN})
    return()
  endif()
  add_library(starthost_engine_${sub} STATIC ${sources})
  target_include_directories(starthost_engine_${sub} PUBLIC ${STARTHOST_ROOT}/src)
  target_compile_options(starthost_engine_${sub} PRIVATE ${STARTHOST_WARNINGS})
  target_link_libraries(starthost_engine_${sub} PUBLIC ${ARGN})
endfunction()

# starthost_test_suite(AREA LIBS...): one GoogleTest binary from tests/AREA/*.cpp.
function(starthost_test_suite area)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${STARTHOST_ROOT}/tests/${area}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${area} ${sources})
  target_compile_options(test_${area} PRIVATE ${STARTHOST_WARNINGS})
  target_include_directories(test_${area} PRIVATE ${STARTHOST_ROOT}/tests ${STARTHOST_ROOT}/src)
  target_link_libraries(test_${area} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${area} PRIVATE
    STARTHOST_BUILD_DIR="${CMAKE_BINARY_DIR}"
    STARTHOST_SOURCE_DIR="${STARTHOST_ROOT}")
  gtest_discover_tests(test_${area} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/bundles.cmake)
