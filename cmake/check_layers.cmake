cmake_minimum_required(VERSION 3.25)
# The layering check: cmake -DROOT=<source tree> -P check_layers.cmake
#
# Every file under src/, tools/, bench/ and tests/ belongs to a room: an
# engine sub-area (src/engine/<sub>), the frame loop on top (src/engine/*),
# an area (src/<area>), a tool (tools/<tool>), the benchmarks or the tests.
# A file may include the public headers of its own room and of the rooms its
# room uses, directly or through another room; a header under an internal/
# folder only from its own room (src/<room>/...) and that room's tests
# (tests/<room>/...). Include paths do not climb with "..". A room that is
# not listed here fails the check, so that a new one gets its arrows.
# Fails listing every offending include.

# room(NAME USES...): the rooms NAME may include directly.
macro(room name)
  string(MAKE_C_IDENTIFIER "${name}" _id)
  set(uses_${_id} ${ARGN})
  list(APPEND rooms ${name})
endmacro()

set(rooms "")
room(engine/base)
room(engine/app engine/base)
room(engine/assets engine/app)
room(engine/scene engine/app)
room(engine/ui engine/scene engine/values)
room(engine/bundle engine/scene engine/assets)
room(engine/net engine/base)
room(engine/script engine/base)
room(engine/query engine/base engine/event)
room(engine/event engine/base)
room(engine/values engine/query)
room(engine/ecs engine/base engine/query)
set(engine_parts ${rooms})
room(engine ${engine_parts})
# config and identity stay free of curl, OpenSSL, Lua and libzip.
room(config engine/base)
room(identity engine/assets)
room(content engine/assets)
room(roster engine)
room(launch engine identity config content roster)
room(player launch)
set(areas ${rooms})
room(tools/bundle engine)
# Any other tool: the engine's and the launch area's public headers.
room(tools launch)
room(bench ${areas} support)
room(tests ${areas} support)

# allowed_<room>: the room itself and every room it reaches.
foreach(name ${rooms})
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(reach ${uses_${id}})
  set(grown TRUE)
  while(grown)
    set(grown FALSE)
    foreach(used ${reach})
      string(MAKE_C_IDENTIFIER "${used}" used_id)
      foreach(next ${uses_${used_id}})
        if(NOT next IN_LIST reach)
          list(APPEND reach ${next})
          set(grown TRUE)
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(allowed_${id} ${name} ${reach})
endforeach()

# The include roots a path can name: the engine's sub-areas, the areas and
# the tests' shared helpers. Other paths (libraries, files beside the
# includer) are not ours to check.
set(include_roots engine identity config content roster launch player support)

set(violations "")
file(GLOB_RECURSE files LIST_DIRECTORIES false
  ${ROOT}/src/*.h ${ROOT}/src/*.hpp ${ROOT}/src/*.cpp
  ${ROOT}/tools/*.h ${ROOT}/tools/*.hpp ${ROOT}/tools/*.cpp
  ${ROOT}/bench/*.h ${ROOT}/bench/*.hpp ${ROOT}/bench/*.cpp
  ${ROOT}/tests/*.h ${ROOT}/tests/*.hpp ${ROOT}/tests/*.cpp)
foreach(file ${files})
  file(RELATIVE_PATH rel ${ROOT} ${file})
  # The file's room, and its path as an internal header's owner sees it.
  set(owner_path "")
  if(rel MATCHES "^src/engine/([^/]+)/")
    set(from "engine/${CMAKE_MATCH_1}")
  elseif(rel MATCHES "^src/engine/[^/]+$")
    set(from engine)
  elseif(rel MATCHES "^src/([^/]+)/")
    set(from ${CMAKE_MATCH_1})
  elseif(rel MATCHES "^tools/([^/]+)/")
    set(from "tools/${CMAKE_MATCH_1}")
    if(NOT from IN_LIST rooms)
      set(from tools)
    endif()
  elseif(rel MATCHES "^bench/")
    set(from bench)
  elseif(rel MATCHES "^tests/")
    set(from tests)
  else()
    set(from "${rel}")
  endif()
  if(rel MATCHES "^(src|tests)/(.*)$")
    set(owner_path "${CMAKE_MATCH_2}")
  endif()
  if(NOT from IN_LIST rooms)
    list(APPEND violations "${rel}: the room ${from} is unknown to cmake/check_layers.cmake")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${from}" from_id)

  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" path "${line}")
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND violations "${rel}: #include \"${path}\": include paths do not climb with ..")
      continue()
    endif()
    if(NOT path MATCHES "^([^/]+)/")
      continue()
    endif()
    set(root ${CMAKE_MATCH_1})
    if(NOT root IN_LIST include_roots)
      continue()
    endif()
    if(path MATCHES "^engine/([^/]+)/")
      set(to "engine/${CMAKE_MATCH_1}")
    else()
      set(to ${root})
    endif()
    if(path MATCHES "^(.*)/internal/")
      set(owner ${CMAKE_MATCH_1})
      string(FIND "${owner_path}" "${owner}/" at)
      if(NOT at EQUAL 0)
        list(APPEND violations "${rel}: #include \"${path}\": an internal header of ${owner}, outside ${owner}")
        continue()
      endif()
    endif()
    if(NOT to IN_LIST allowed_${from_id})
      list(APPEND violations "${rel}: #include \"${path}\": ${from} may not use ${to}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  list(LENGTH violations count)
  message(NOTICE "${text}")
  message(FATAL_ERROR "the layering check failed: ${count} include(s) break the layering")
endif()
