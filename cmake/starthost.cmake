# Shared helpers for the starthost areas.
include(GNUInstallDirs)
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

# starthost_library(NAME FOLDER DEPS...): the static library starthost_NAME
# from the .cpp files of src/FOLDER and of its internal/ folder (an INTERFACE
# library while it has none), linking DEPS. Installed and exported as
# starthost::NAME (also its name inside this build) with the headers of
# src/FOLDER and the internal/ ones these include (the innards of templates,
# still not for users to include); the rest of internal/ stays private.
function(starthost_library name folder)
  set(target starthost_${name})
  set(dir ${STARTHOST_ROOT}/src/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/internal/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  set(unread ${headers})
  while(unread)
    list(POP_FRONT unread header)
    file(STRINGS ${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${folder}/internal/[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "${STARTHOST_ROOT}/src/\\1" included "${line}")
      if(NOT included IN_LIST headers)
        list(APPEND headers ${included})
        list(APPEND unread ${included})
      endif()
    endforeach()
  endwhile()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_compile_options(${target} PRIVATE ${STARTHOST_WARNINGS})
    set(scope PUBLIC)
  else()
    # An area with nothing built yet still links what it stands on.
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_sources(${target} ${scope} FILE_SET HEADERS BASE_DIRS ${STARTHOST_ROOT}/src FILES ${headers})
  target_compile_features(${target} ${scope} cxx_std_20)
  target_link_libraries(${target} ${scope} ${ARGN})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  add_library(starthost::${name} ALIAS ${target})
  install(TARGETS ${target} EXPORT starthost-targets
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/starthost)
endfunction()

# starthost_area(NAME DEPS...): the library of src/NAME.
function(starthost_area name)
  starthost_library(${name} ${name} ${ARGN})
endfunction()

# starthost_engine_part(SUB DEPS...): the engine sub-area src/engine/SUB as
# starthost_engine_SUB.
function(starthost_engine_part sub)
  starthost_library(engine_${sub} engine/${sub} ${ARGN})
endfunction()

# starthost_program(NAME): the executable NAME, built at the top of the
# project's build folder (build/NAME, where tests and scripts run it) and
# installed.
function(starthost_program name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${STARTHOST_BINARY_ROOT})
  install(TARGETS ${name})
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
    STARTHOST_BUILD_DIR="${STARTHOST_BINARY_ROOT}"
    STARTHOST_SOURCE_DIR="${STARTHOST_ROOT}")
  gtest_discover_tests(test_${area} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/bundles.cmake)
