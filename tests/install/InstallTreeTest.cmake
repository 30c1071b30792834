# Installs this build into an empty folder as DESTDIR with the prefix /usr and
# checks what arrived: the file list, the service, the desktop entries, and
# that each program runs from there and its man page names its options; then
# with another prefix, which the service follows.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/InstalledFiles.cmake")

set(root "${WORK_DIR}/root")

# Installs the build into ${root} with the install prefix `prefix`; into an
# empty one unless KEEP is given.
function(install_into prefix)
  if(NOT "KEEP" IN_LIST ARGN)
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${root}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} failed (${result}):\n${output}")
  endif()
endfunction()

# Fails unless the units installed under `prefix` (a list: a service and its
# timer, say) hold between them each line given after it.
function(check_unit prefix units)
  set(text "")
  foreach(name IN LISTS units)
    file(READ "${root}${prefix}/lib/systemd/system/${name}" unit)
    string(APPEND text "${unit}")
  endforeach()
  foreach(line IN LISTS ARGN)
    string(FIND "${text}" "\n${line}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "${units} lacks the line: ${line}\n${text}")
    endif()
  endforeach()
endfunction()

# Fails unless the options file is readable by root alone (it may hold passwords).
function(check_root_only path)
  execute_process(COMMAND stat -c %a "${root}${path}" OUTPUT_VARIABLE mode
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "640")
    message(FATAL_ERROR "${path} has the mode ${mode}, not 640")
  endif()
endfunction()

install_into(/usr)

file(GLOB_RECURSE installed RELATIVE "${root}" "${root}/*")
tillora_compare_lists("The install tree differs." "${TILLORA_INSTALLED_FILES}" "${installed}")

# The service runs the installed server with the options of /etc/default.
check_unit(/usr kassgate.service "ExecStart=/usr/bin/kassgate --headless $KASSGATE_OPTIONS"
           "EnvironmentFile=-/etc/default/kassgate" "SupplementaryGroups=dialout")
file(STRINGS "${root}/etc/default/kassgate" options REGEX "^KASSGATE_OPTIONS=")
if(NOT options MATCHES "--serial ")
  message(FATAL_ERROR "/etc/default/kassgate sets no serial port: ${options}")
endif()
# It may hold the password: no other user reads it.
check_root_only(/etc/default/kassgate)
# The service may write its log where the README and the options file say.
check_unit(/usr kassgate.service "LogsDirectory=kassgate")

# The sales history collection: the installed tillora-cli with the options of
# /etc/default, daily at 21:30; its options may hold passwords.
check_unit(/usr "tillora-collect.service;tillora-collect.timer"
  "EnvironmentFile=-/etc/default/tillora-collect"
  "ExecStart=/usr/bin/tillora-cli $TILLORA_COLLECT_OPTIONS collect --db \${TILLORA_COLLECT_DB}"
  "OnCalendar=*-*-* 21:30:00" "WantedBy=timers.target")
check_root_only(/etc/default/tillora-collect)

# The registers' HTTP API: the installed tillora-cli serving with the options
# of /etc/default and the token handed over as a credential.
check_unit(/usr tillora-api.service
  "EnvironmentFile=-/etc/default/tillora-api"
  "LoadCredential=token:/etc/tillora/api-token"
  "ExecStart=/usr/bin/tillora-cli $TILLORA_API_OPTIONS serve --listen \${TILLORA_API_LISTEN} --token-file %d/token --backup-dir /var/lib/tillora-api/backups")
check_root_only(/etc/default/tillora-api)

# systemd's own check of the units, where systemd is installed: copies that
# start the programs of the install tree, as the units' programs are not in /usr.
# Any complaint (an unknown key is only a warning) fails the test.
set(units kassgate.service tillora-collect.service tillora-collect.timer tillora-api.service)
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(SYSTEMD_ANALYZE)
  set(copies)
  foreach(name IN LISTS units)
    file(READ "${root}/usr/lib/systemd/system/${name}" unit)
    string(REPLACE "\nExecStart=/usr/bin/" "\nExecStart=${root}/usr/bin/" unit "${unit}")
    file(WRITE "${WORK_DIR}/verify/${name}" "${unit}")
    list(APPEND copies "${WORK_DIR}/verify/${name}")
  endforeach()
  execute_process(
    COMMAND ${SYSTEMD_ANALYZE} verify --man=no --generators=no ${copies}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(REMOVE_RECURSE "${WORK_DIR}/verify")
  if(NOT result EQUAL 0 OR output MATCHES "kassgate.service|tillora-collect|tillora-api")
    message(FATAL_ERROR "systemd-analyze verify ${units} (${result}):\n${output}")
  endif()
else()
  message(STATUS "systemd-analyze not installed: ${units} not verified")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  foreach(entry tillora kassgate)
    set(file "${root}/usr/share/applications/${entry}.desktop")
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${file}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # It exits 0 on hints; only errors and warnings count here.
    if(NOT result EQUAL 0 OR output MATCHES "(error|warning):")
      message(FATAL_ERROR "desktop-file-validate ${entry}.desktop:\n${output}")
    endif()
    file(STRINGS "${file}" icon REGEX "^Icon=")
    if(NOT EXISTS "${root}/usr/share/icons/hicolor/scalable/apps/${entry}.svg"
       OR NOT icon STREQUAL "Icon=${entry}")
      message(FATAL_ERROR "${entry}.desktop names no installed icon: ${icon}")
    endif()
  endforeach()
else()
  message(STATUS "desktop-file-validate not installed: desktop entries not validated")
endif()

# Every long option a program's --help offers is in its man page.
foreach(program tillora tillora-cli kassgate ecrsim)
  execute_process(COMMAND "${root}/usr/bin/${program}" --help
                  RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE help)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} --help from the install tree failed (${result}):\n${help}")
  endif()
  execute_process(COMMAND gzip -dc "${root}/usr/share/man/man1/${program}.1.gz"
                  OUTPUT_VARIABLE page RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program}.1.gz is not a gzip file")
  endif()
  string(REPLACE "\\-" "-" page "${page}")
  string(REGEX MATCHALL "--[a-z][a-z0-9-]*" options "${help}")
  list(REMOVE_DUPLICATES options)
  foreach(option IN LISTS options)
    string(REGEX MATCH "${option}([^a-z0-9-]|$)" found "${page}")
    if(NOT found)
      message(FATAL_ERROR "The man page of ${program} does not name ${option}")
    endif()
  endforeach()
endforeach()

# Under another prefix the unit names that prefix's program and options file.
install_into(/opt/tillora)
check_unit(/opt/tillora kassgate.service "ExecStart=/opt/tillora/bin/kassgate --headless $KASSGATE_OPTIONS"
           "EnvironmentFile=-/opt/tillora/etc/default/kassgate")
if(NOT EXISTS "${root}/opt/tillora/etc/default/kassgate" OR EXISTS "${root}/etc")
  message(FATAL_ERROR "The options file of /opt/tillora is not in /opt/tillora/etc/default")
endif()

# Installing again keeps the options the administrator wrote.
set(edited "KASSGATE_OPTIONS=\"--serial /dev/ttyUSB0 --baud 9600\"\n")
file(WRITE "${root}/opt/tillora/etc/default/kassgate" "${edited}")
install_into(/opt/tillora KEEP)
file(READ "${root}/opt/tillora/etc/default/kassgate" kept)
if(NOT kept STREQUAL edited)
  message(FATAL_ERROR "Installing again replaced the options file:\n${kept}")
endif()

# The tree served its purpose; it holds a copy of every program.
file(REMOVE_RECURSE "${root}")
