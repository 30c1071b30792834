# What an install with the prefix /usr holds, relative to its root.
set(TILLORA_INSTALLED_FILES
  etc/default/kassgate
  etc/default/tillora-api
  etc/default/tillora-collect
  usr/bin/ecrsim
  usr/bin/kassgate
  usr/bin/tillora
  usr/bin/tillora-cli
  usr/lib/systemd/system/kassgate.service
  usr/lib/systemd/system/tillora-api.service
  usr/lib/systemd/system/tillora-collect.service
  usr/lib/systemd/system/tillora-collect.timer
  usr/share/applications/kassgate.desktop
  usr/share/applications/tillora.desktop
  usr/share/icons/hicolor/scalable/apps/kassgate.svg
  usr/share/icons/hicolor/scalable/apps/tillora.svg
  usr/share/man/man1/ecrsim.1.gz
  usr/share/man/man1/kassgate.1.gz
  usr/share/man/man1/tillora-cli.1.gz
  usr/share/man/man1/tillora.1.gz)

# Fails the test with `message` and the two lists when `actual` is not `expected`.
function(tillora_compare_lists what expected actual)
  list(SORT expected)
  list(SORT actual)
  if(NOT expected STREQUAL actual)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${actual})
    set(extra ${actual})
    list(REMOVE_ITEM extra ${expected})
    message(FATAL_ERROR "${what}\n  missing: ${missing}\n  not expected: ${extra}")
  endif()
endfunction()
