# Makes the Debian package of this build with CPack and checks its control
# data: the declared dependencies, the options file kept as a conffile, and
# the same files as an install.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/InstalledFiles.cmake")

find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-deb and dpkg-shlibdeps are needed (scripts/install-deps)")
endif()

set(out "${WORK_DIR}/package")
file(REMOVE_RECURSE "${out}")
execute_process(
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${out}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB debs "${out}/tillora_*.deb")
list(LENGTH debs count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made no tillora_*.deb (${result}):\n${output}")
endif()

function(control field out_var)
  execute_process(COMMAND ${DPKG_DEB} --field ${debs} ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

control(Package package)
control(Depends depends)
if(NOT package STREQUAL "tillora")
  message(FATAL_ERROR "Package: ${package}")
endif()
# The libraries the programs link, found by dpkg-shlibdeps, and the SVG icon
# engine, which no program links.
string(REGEX REPLACE "[ \n]" "" depends_list "${depends}")
string(REGEX REPLACE "\\([^)]*\\)" "" depends_list "${depends_list}")
string(REPLACE "," ";" depends_list "${depends_list}")
foreach(needed libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6
               libqt6serialport6 libqt6printsupport6 libqt6charts6 libqt6svg6)
  if(NOT needed IN_LIST depends_list)
    message(FATAL_ERROR "Depends does not name ${needed}: ${depends}")
  endif()
endforeach()

set(control_dir "${out}/control")
file(REMOVE_RECURSE "${control_dir}")
execute_process(COMMAND ${DPKG_DEB} --control ${debs} ${control_dir} RESULT_VARIABLE result)
file(STRINGS "${control_dir}/conffiles" conffiles)
if(NOT result EQUAL 0 OR NOT conffiles STREQUAL
   "/etc/default/kassgate;/etc/default/tillora-collect;/etc/default/tillora-api")
  message(FATAL_ERROR "conffiles: ${conffiles}")
endif()

execute_process(COMMAND ${DPKG_DEB} --contents ${debs} OUTPUT_VARIABLE listing)
# The options files may hold passwords: readable by root alone.
foreach(options kassgate tillora-collect tillora-api)
  string(REGEX MATCH "(^|\n)([-rwx]+) [^\n]* \\./etc/default/${options}\n" options_entry
         "${listing}")
  if(NOT CMAKE_MATCH_2 STREQUAL "-rw-r-----")
    message(FATAL_ERROR "The package installs /etc/default/${options} as ${options_entry}")
  endif()
endforeach()
string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" entries "${listing}")
set(files)
foreach(entry IN LISTS entries)
  string(STRIP "${entry}" entry)
  string(REGEX REPLACE "^\\./" "" entry "${entry}")
  list(APPEND files "${entry}")
endforeach()
tillora_compare_lists("The package's files differ from an install." "${TILLORA_INSTALLED_FILES}"
                      "${files}")

file(REMOVE_RECURSE "${out}/_CPack_Packages" "${control_dir}")
