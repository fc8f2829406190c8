# The project as another project's library, run by CTest:
#   cmake -DMODE=install|subdirectory -DSOURCE=<source tree> -DBUILD=<built tree>
#         -DWORK=<scratch folder> -DGENERATOR=<g> -DMAKE_PROGRAM=<p> -DCC=<c> -DCXX=<c++>
#         [-DFLAGS=<compile and link flags of the consumer>] -P package_test.cmake
#
# install: the built tree is installed into WORK/prefix (an internal/ header
# only where an installed header includes it), and a tiny consumer finds it
# with find_package(starthost), compiling every installed header against the
# installed tree alone.
# subdirectory: the consumer adds the source tree with add_subdirectory into
# a build sub-folder named starthost, like the player it builds there.
# Either way the consumer and the player run.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
set(consumer ${WORK}/consumer)

file(WRITE ${consumer}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(consumer CXX)
if(STARTHOST_SOURCE)
  add_subdirectory(${STARTHOST_SOURCE} starthost)
  if(STARTHOST_TESTS OR STARTHOST_BENCH)
    message(FATAL_ERROR "starthost's tests and benchmarks are on inside another project")
  endif()
else()
  find_package(starthost 0.1 REQUIRED)
endif()
# No C++ standard of our own: the targets bring theirs.
file(GLOB sources ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_executable(consumer ${sources})
target_link_libraries(consumer PRIVATE starthost::engine starthost::launch)
]=])

file(WRITE ${consumer}/main.cpp [=[
#include <iostream>
#include <variant>

#include "engine/Engine.h"
#include "launch/VersionRecord.h"

static_assert(__cplusplus >= 202002L, "the starthost targets require C++20");

int main() {
  engine::Engine::Startup();
  engine::Engine::Step();
  auto record = launch::ParseVersionRecord("common#common#abc#12");
  const auto* parsed = std::get_if<launch::VersionRecord>(&record);
  std::cout << "frames " << engine::Engine::frameCount() << ", " << (parsed ? parsed->DownloadPath() : "no record")
            << "\n";
  engine::Engine::Shutdown();
  return parsed && engine::Engine::frameCount() == 1 ? 0 : 1;
}
]=])

set(configure_args -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX})
if(FLAGS)
  list(APPEND configure_args -DCMAKE_CXX_FLAGS=${FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${FLAGS})
endif()

if(MODE STREQUAL "install")
  set(prefix ${WORK}/prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE headers RELATIVE ${prefix}/include/starthost ${prefix}/include/starthost/*)
  if(NOT headers)
    message(FATAL_ERROR "no header installed in ${prefix}/include/starthost")
  endif()
  set(includes "")
  foreach(header ${headers})
    string(APPEND includes "#include \"${header}\"\n")
    file(READ ${prefix}/include/starthost/${header} text)
    string(APPEND installed_text "${text}")
  endforeach()
  # An internal header is installed only for a header that includes it.
  foreach(header ${headers})
    string(FIND "${installed_text}" "#include \"${header}\"" at)
    if(header MATCHES "/internal/" AND at EQUAL -1)
      message(FATAL_ERROR "an internal header no installed header includes is installed: ${header}")
    endif()
  endforeach()
  file(WRITE ${consumer}/headers.cpp "${includes}")
  list(APPEND configure_args -DCMAKE_PREFIX_PATH=${prefix})
  set(player ${prefix}/bin/starthost)
  set(targets consumer)
elseif(MODE STREQUAL "subdirectory")
  list(APPEND configure_args -DSTARTHOST_SOURCE=${SOURCE} -DCMAKE_C_COMPILER=${CC})
  set(player ${WORK}/build/starthost/starthost)
  set(targets consumer starthost)
else()
  message(FATAL_ERROR "MODE is install or subdirectory, not '${MODE}'")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${consumer} -B ${WORK}/build ${configure_args}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target ${targets} -j 4
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not build:\n${output}")
endif()

execute_process(COMMAND ${WORK}/build/consumer OUTPUT_VARIABLE output COMMAND_ERROR_IS_FATAL ANY)
if(NOT output STREQUAL "frames 1, common/common.abc\n")
  message(FATAL_ERROR "the consumer printed '${output}'")
endif()
execute_process(COMMAND ${player} --version OUTPUT_VARIABLE output COMMAND_ERROR_IS_FATAL ANY)
if(NOT output MATCHES "^starthost [0-9]")
  message(FATAL_ERROR "${player} --version printed '${output}'")
endif()
message(STATUS "${MODE}: the consumer builds and runs")
