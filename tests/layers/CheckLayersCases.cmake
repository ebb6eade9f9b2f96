# The layering check run against small trees, one include each: it must pass a
# downward include and fail every way an include can reach past its layer.
#
#   cmake -DSOURCE_DIR=<project root> -DWORK_DIR=<scratch folder> -P CheckLayersCases.cmake

# source file | its include | expected: "ok" or a piece of the failure message
set(cases
  "settings/Probe.cpp|core/PlayerState.h|ok"
  "settings/Probe.cpp|settings/Probe.h|ok"
  "tests/tst_probe.cpp|app/Form1.h|ok"
  "settings/Probe.cpp|app/Form1.h|reaches up from settings/ into app/"
  "settings/Probe.h|shell/Form2.h|reaches up from settings/ into shell/"
  "platform/text/Probe.cpp|core/PlayerState.h|reaches up from platform/ into core/"
  "platform/desktop/Probe.cpp|platform/text/Gbk.h|ok"
  "platform/text/Probe.cpp|platform/desktop/Tray.h|reaches from platform/text/ into platform/desktop/"
  "platform/page/Probe.cpp|platform/media/MediaPlayer.h|reaches from platform/page/ into platform/media/"
  "platform/Probe.cpp|platform/text/Gbk.h|in no room of platform/"
  "settings/Probe.cpp|platform/Gbk.h|no path from the project root"
  "core/Probe.cpp|tests/support/FakeClock.h|reaches up from core/ into tests/"
  "settings/Probe.cpp|Form1.h|no path from the project root"
  "settings/Probe.cpp|core/../app/Form1.h|steps through"
  "settings/Probe.cpp|../app/Form1.h|steps through"
  "settings/Probe.cpp|stray/Thing.h|in no library folder")

set(headers core/PlayerState.h settings/Probe.h app/Form1.h shell/Form2.h
            tests/support/FakeClock.h stray/Thing.h platform/text/Gbk.h platform/desktop/Tray.h
            platform/media/MediaPlayer.h)
set(failures)
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 source)
  list(GET fields 1 include)
  list(GET fields 2 expected)
  math(EXPR index "${index} + 1")
  set(tree ${WORK_DIR}/case${index})
  file(REMOVE_RECURSE ${tree})
  foreach(header IN LISTS headers)
    file(WRITE ${tree}/${header} "#pragma once\n")
  endforeach()
  file(WRITE ${tree}/${source} "#include <QString>\n#include \"${include}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "ok")
    if(NOT result EQUAL 0)
      list(APPEND failures "${source} including \"${include}\" should pass:\n${out}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${source} including \"${include}\" passed; expected \"${expected}\"")
  else()
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${source} including \"${include}\" failed without \"${expected}\":\n${out}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "Layering check: ${index} cases as expected")
