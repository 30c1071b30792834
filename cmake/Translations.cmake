# The programs' translations: translations/<catalog>_<language>.ts, kept in the
# repository, compiled by lrelease into .qm files that the program carries as
# resources under :/i18n (see common/Translations.h).
set(TILLORA_LANGUAGES bg ru uk)

# tillora_translations(target CATALOG name SOURCES ...): the catalog's translations
# into every language, embedded in the target. lupdate reads SOURCES for the texts
# (`cmake --build --preset dev --target update_translations` brings the .ts files
# up to date); the translations test checks that nothing there is left out.
function(tillora_translations target)
  cmake_parse_arguments(ARG "" "CATALOG" "SOURCES" ${ARGN})
  set(ts_files "")
  foreach(language IN LISTS TILLORA_LANGUAGES)
    list(APPEND ts_files "${PROJECT_SOURCE_DIR}/translations/${ARG_CATALOG}_${language}.ts")
  endforeach()
  qt_add_translations(${target} TS_FILES ${ts_files} SOURCES ${ARG_SOURCES}
    INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}" RESOURCE_PREFIX "/i18n"
    LUPDATE_OPTIONS -locations none -no-obsolete LRELEASE_OPTIONS -nounfinished -silent)
  # The same sources for the test's own lupdate run: "-I" lines, then one file a line.
  list(JOIN ARG_SOURCES "\n" sources)
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/translations/${ARG_CATALOG}.lst"
       CONTENT "-I${PROJECT_SOURCE_DIR}\n${sources}\n")
  set_property(GLOBAL APPEND PROPERTY TILLORA_CATALOGS ${ARG_CATALOG})
endfunction()
