# The layering rules, checked over the include lines of the source tree:
#   no_qt            the engine, the application logic, the jobs, the platform layer and the
#                    console front end never include a Qt header; only app/windows and tray do.
#   core_no_formats  engine/core includes no format or codec header (engine/zip, engine/codecs,
#                    engine/formats); formats reach the core through its format table.
#   system_headers   no POSIX or Linux system header is included outside platform/.
# Tests in any tests/ folder may include system headers: their fixtures make real files,
# links and processes. engine/core's tests are held to the core's rule like its code.
#
#   cmake -DSOURCE_DIR=<tree> [-DRULES=no_qt;core_no_formats;system_headers] -P check_layering.cmake
# Fails with one section per broken rule, naming each file and its include line.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layering.cmake needs -DSOURCE_DIR=<source tree>")
endif()
if(NOT RULES)
  set(RULES no_qt core_no_formats system_headers)
endif()

set(include_line "^[ \t]*#[ \t]*include[ \t]*")
# POSIX and Linux headers beyond the C and C++ standard libraries; <cerrno>, <csignal> and the
# like stay allowed everywhere.
set(posix_headers
    aio cpio dirent dlfcn err execinfo fcntl fmtmsg fnmatch ftw glob grp iconv langinfo libgen
    link malloc mntent mqueue ndbm netdb nl_types poll pthread pty pwd regex sched search
    semaphore shadow signal spawn strings stropts syslog tar termios ucontext ulimit unistd utime
    utmp utmpx wordexp)
set(system_folders sys linux asm arpa net netinet scsi)
list(JOIN posix_headers "|" posix_headers)
list(JOIN system_folders "|" system_folders)

# Per rule: the folders it looks at, the paths inside them it leaves alone, the include lines it
# forbids, and what to do instead.
set(no_qt_folders engine app jobs platform cli infotip)
set(no_qt_exempt "^app/windows/")
set(no_qt_pattern "${include_line}[<\"]Q[A-Za-z]")
set(no_qt_message "Qt header below the window layer (only app/windows and tray use Qt; keep the \
logic toolkit-free and let the window layer call it)")

set(core_no_formats_folders engine/core)
set(core_no_formats_exempt "")
set(core_no_formats_pattern "${include_line}\"engine/(zip|codecs|formats)/")
set(core_no_formats_message "engine/core includes a format or codec header (engine/core links no \
format: move the code to the format's folder and reach it through the format table)")

set(system_headers_folders engine app cli jobs infotip tray bench fuzz sfx)
set(system_headers_exempt "(^|/)tests/")
set(system_headers_pattern "${include_line}<((${posix_headers})\\.h|(${system_folders})/[^>]+)>")
set(system_headers_message "POSIX or Linux system header outside platform/ (put the call behind a \
function in platform/ and use that)")

set(report "")
foreach(rule ${RULES})
  if(NOT DEFINED ${rule}_pattern)
    message(FATAL_ERROR "check_layering.cmake: unknown rule '${rule}'")
  endif()
  set(offences "")
  foreach(folder ${${rule}_folders})
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*)
    list(FILTER sources INCLUDE REGEX "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|ipp)$")
    list(SORT sources)
    foreach(f ${sources})
      file(RELATIVE_PATH relative ${SOURCE_DIR} ${f})
      if(${rule}_exempt AND relative MATCHES "${${rule}_exempt}")
        continue()
      endif()
      file(STRINGS ${f} hits REGEX "${${rule}_pattern}")
      foreach(hit ${hits})
        string(STRIP "${hit}" hit)
        string(APPEND offences "\n  ${relative}: ${hit}")
      endforeach()
    endforeach()
  endforeach()
  if(offences)
    string(APPEND report "\n[${rule}] ${${rule}_message}:${offences}\n")
  endif()
endforeach()

if(report)
  message(FATAL_ERROR "Layering broken:${report}")
endif()
message(STATUS "Layering holds: ${RULES}")
