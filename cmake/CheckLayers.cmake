# The layering of the sources, checked by a test:
#
#   platform < core < controls, settings, schedule < playback < shell, mpris, webpane < app
#
# A folder's sources include headers of their own layer and of the layers below,
# never of a layer above (nothing below app/ reaches into app/ or shell/).
# Project headers are included by their path from the project root, so the
# include itself names the layer (#include "core/PlayerState.h"); the one
# generated header is "Version.h". Tests, benchmarks and fuzz targets sit above
# everything and may include any header.
#
# platform/ is in rooms by what each serves, with an order of their own:
#
#   base, text < download < desktop, page, media
#
# Every file of platform/ lives in one of them, and a room includes headers of
# its own room and the rooms below it only.
#
#   cmake -DSOURCE_DIR=<project root> -P cmake/CheckLayers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: set SOURCE_DIR to the project root")
endif()

set(rank_platform 0)
set(rank_core 1)
set(rank_controls 2)
set(rank_settings 2)
set(rank_schedule 2)
set(rank_playback 3)
set(rank_shell 4)
set(rank_mpris 4)
set(rank_webpane 4)
set(rank_app 5)
set(rank_tests 9)
set(rank_bench 9)
set(rank_fuzz 9)

set(room_base 0)
set(room_text 0)
set(room_download 1)
set(room_desktop 2)
set(room_page 2)
set(room_media 2)

# The room of a path under platform/ ("" for none).
function(platform_room path out)
  set(room "")
  if(path MATCHES "^platform/([^/]+)/")
    set(room "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${room}" PARENT_SCOPE)
endfunction()

set(globs)
foreach(dir platform core controls settings schedule playback shell mpris webpane app tests bench fuzz)
  list(APPEND globs ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
endforeach()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${globs})

set(faults)
foreach(source IN LISTS sources)
  string(REGEX REPLACE "/.*" "" layer "${source}")
  set(source_room "")
  if(layer STREQUAL "platform")
    platform_room("${source}" source_room)
    if(NOT DEFINED room_${source_room})
      list(APPEND faults "${source}: in no room of platform/ (base, text, download, desktop, page, media)")
      continue()
    endif()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(header MATCHES "\\.moc$" OR header STREQUAL "Version.h")
      continue()
    endif()
    if(header MATCHES "(^|/)\\.\\.?/")
      list(APPEND faults "${source}: \"${header}\" steps through . or .. (name the path from the project root)")
      continue()
    endif()
    if(NOT EXISTS ${SOURCE_DIR}/${header} OR IS_DIRECTORY ${SOURCE_DIR}/${header})
      list(APPEND faults "${source}: \"${header}\" is no path from the project root to a header")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" target "${header}")
    if(NOT DEFINED rank_${target})
      list(APPEND faults "${source}: \"${header}\" is in no library folder")
    elseif(rank_${target} GREATER rank_${layer})
      list(APPEND faults "${source}: \"${header}\" reaches up from ${layer}/ into ${target}/")
    elseif(target STREQUAL "platform")
      platform_room("${header}" header_room)
      if(NOT DEFINED room_${header_room})
        list(APPEND faults "${source}: \"${header}\" is in no room of platform/")
      elseif(source_room AND NOT header_room STREQUAL source_room
             AND NOT room_${header_room} LESS room_${source_room})
        list(APPEND faults "${source}: \"${header}\" reaches from platform/${source_room}/ into platform/${header_room}/")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layering:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "Layering: ${count} files, every include points down")
