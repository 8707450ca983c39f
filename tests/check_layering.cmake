# The engine, the application logic, the jobs, the platform layer and the console front end
# never include a Qt header; only app/windows and tray do.
file(GLOB_RECURSE sources ${SOURCE_DIR}/engine/*.[ch]* ${SOURCE_DIR}/app/*.[ch]* ${SOURCE_DIR}/jobs/*.[ch]*
     ${SOURCE_DIR}/platform/*.[ch]* ${SOURCE_DIR}/cli/*.[ch]* ${SOURCE_DIR}/infotip/*.[ch]*)
set(offenders "")
foreach(f ${sources})
  if(f MATCHES "/app/windows/")
    continue()
  endif()
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Q[A-Za-z]")
  if(hits)
    list(APPEND offenders ${f})
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "Qt headers below the window layer: ${offenders}")
endif()
