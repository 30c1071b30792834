# Installs the systemd units (Kassgate; the sales history collection and its
# timer; the registers' HTTP API) and their options files; runs at install time,
# included from cmake_install.cmake with TILLORA_DIST, TILLORA_STAGE and
# TILLORA_BINDIR set. A /usr install keeps its options in /etc (as
# GNUInstallDirs does), any other prefix in <prefix>/etc.
cmake_policy(VERSION 3.25) # cmake_install.cmake sets none of its own
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(etc "/etc")
else()
  set(etc "${CMAKE_INSTALL_PREFIX}/etc")
endif()
set(KASSGATE_ENV_FILE "${etc}/default/kassgate")
set(KASSGATE_PROGRAM "${CMAKE_INSTALL_PREFIX}/${TILLORA_BINDIR}/kassgate")
configure_file("${TILLORA_DIST}/systemd/kassgate.service.in" "${TILLORA_STAGE}/kassgate.service"
               @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
     FILES "${TILLORA_STAGE}/kassgate.service")
# The administrator's options survive installing again. They may hold the
# server password: readable by root (which starts the service) alone.
if(NOT EXISTS "$ENV{DESTDIR}${KASSGATE_ENV_FILE}")
  file(INSTALL DESTINATION "${etc}/default" TYPE FILE RENAME kassgate
       FILES "${TILLORA_DIST}/systemd/kassgate.default"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
endif()

# The sales history collection: a service, its daily timer and its options,
# which may hold passwords as well. Neither is enabled here.
set(TILLORA_COLLECT_ENV_FILE "${etc}/default/tillora-collect")
set(TILLORA_CLI_PROGRAM "${CMAKE_INSTALL_PREFIX}/${TILLORA_BINDIR}/tillora-cli")
configure_file("${TILLORA_DIST}/systemd/tillora-collect.service.in"
               "${TILLORA_STAGE}/tillora-collect.service" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
     FILES "${TILLORA_STAGE}/tillora-collect.service"
           "${TILLORA_DIST}/systemd/tillora-collect.timer")
if(NOT EXISTS "$ENV{DESTDIR}${TILLORA_COLLECT_ENV_FILE}")
  file(INSTALL DESTINATION "${etc}/default" TYPE FILE RENAME tillora-collect
       FILES "${TILLORA_DIST}/systemd/tillora-collect.default"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
endif()

# The registers' HTTP API (tillora-cli serve); its options may hold the ECR
# servers' password. Not enabled here: it needs its token file first.
set(TILLORA_API_ENV_FILE "${etc}/default/tillora-api")
configure_file("${TILLORA_DIST}/systemd/tillora-api.service.in"
               "${TILLORA_STAGE}/tillora-api.service" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
     FILES "${TILLORA_STAGE}/tillora-api.service")
if(NOT EXISTS "$ENV{DESTDIR}${TILLORA_API_ENV_FILE}")
  file(INSTALL DESTINATION "${etc}/default" TYPE FILE RENAME tillora-api
       FILES "${TILLORA_DIST}/systemd/tillora-api.default"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
endif()
