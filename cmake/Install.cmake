# Installing Vantel as a program of the Linux desktop: the executable, its desktop entry, icons
# in the hicolor theme, AppStream metainfo, a man page and the Debian package built from them.
# Included from the top CMakeLists.txt after the targets exist.

include(GNUInstallDirs)

# The reverse-DNS name the desktop knows the program by: desktop entry, icon and metainfo.
set(VANTEL_APP_ID "org.vantel.Vantel")
# Also on Wayland the window is matched to its desktop entry by this name.
target_compile_definitions(vantel PRIVATE VANTEL_APP_ID="${VANTEL_APP_ID}")
# Sizes of the hicolor PNG icons rendered from the SVG.
set(VANTEL_ICON_SIZES 16 22 24 32 48 64 128 256)

set(_desk_src ${CMAKE_SOURCE_DIR}/resources/desktop)
set(_desk_out ${CMAKE_BINARY_DIR}/desktop)
file(MAKE_DIRECTORY ${_desk_out})

configure_file(${_desk_src}/vantel.desktop.in ${_desk_out}/${VANTEL_APP_ID}.desktop @ONLY)
configure_file(${_desk_src}/vantel.metainfo.xml.in ${_desk_out}/${VANTEL_APP_ID}.metainfo.xml
               @ONLY)
configure_file(${_desk_src}/vantel.1.in ${_desk_out}/vantel.1 @ONLY)

# Debian wants manual pages and changelogs compressed, without a time stamp in the header.
find_program(VANTEL_GZIP gzip REQUIRED)
find_program(VANTEL_RSVG_CONVERT rsvg-convert REQUIRED)

add_custom_command(
  OUTPUT ${_desk_out}/vantel.1.gz
  COMMAND ${VANTEL_GZIP} -9nc ${_desk_out}/vantel.1 > ${_desk_out}/vantel.1.gz
  DEPENDS ${_desk_out}/vantel.1
  COMMENT "Compressing the manual page")

set(_icon_pngs)
foreach(size IN LISTS VANTEL_ICON_SIZES)
  set(_png ${_desk_out}/icons/${size}x${size}/${VANTEL_APP_ID}.png)
  add_custom_command(
    OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_desk_out}/icons/${size}x${size}
    COMMAND ${VANTEL_RSVG_CONVERT} -w ${size} -h ${size} -o ${_png} ${_desk_src}/vantel.svg
    DEPENDS ${_desk_src}/vantel.svg
    COMMENT "Rendering the ${size}x${size} icon")
  list(APPEND _icon_pngs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The package's maintainer is whoever builds it: DEBFULLNAME and DEBEMAIL as Debian's own tools
# take them, else the git identity of this checkout.
set(_maintainer "")
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE _git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE _git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_git_name AND _git_email)
      set(_maintainer "${_git_name} <${_git_email}>")
    endif()
  endif()
endif()
if(NOT _maintainer)
  set(_maintainer "The Vantel developers")
endif()
set(VANTEL_PACKAGE_MAINTAINER "${_maintainer}" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
# (string(TIMESTAMP) takes SOURCE_DATE_EPOCH when it is set, for reproducible packages.)
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${_desk_out}/changelog
     "vantel (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Vantel ${PROJECT_VERSION}.\n\n"
     " -- ${VANTEL_PACKAGE_MAINTAINER}  ${_changelog_date}\n")
add_custom_command(
  OUTPUT ${_desk_out}/changelog.gz
  COMMAND ${VANTEL_GZIP} -9nc ${_desk_out}/changelog > ${_desk_out}/changelog.gz
  DEPENDS ${_desk_out}/changelog)

add_custom_target(vantel_desktop_files ALL
  DEPENDS ${_desk_out}/vantel.1.gz ${_desk_out}/changelog.gz ${_icon_pngs})

install(TARGETS vantel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_desk_out}/${VANTEL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_desk_out}/${VANTEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_desk_src}/vantel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VANTEL_APP_ID}.svg)
install(FILES ${_desk_out}/vantel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_desk_src}/copyright ${_desk_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantel)

# ---- The Debian package (scripts/package) ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VANTEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-document plain-text editor")
# One string: a CMake list would lose the semicolons of the text.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Vantel edits plain-text files, any number of them, each in a window of\n"
       "its own inside one main window, shown overlapping or as tabs. Text is kept\n"
       "byte for byte as it was read; files of many megabytes open and edit\n"
       "without effort. WordStar two-key commands work beside the usual keys;\n"
       "bookmarks, split view, word wrap, search and replace, printing and\n"
       "backups on save.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)

# ---- Tests of what is installed and packaged ----
if(BUILD_TESTING OR NOT DEFINED BUILD_TESTING)
  add_test(NAME install_files
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR}
                   ${VANTEL_APP_ID})
  add_test(NAME install_package
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/package_test.sh ${CMAKE_BINARY_DIR}
                   ${PROJECT_VERSION})
  set_tests_properties(install_files install_package PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
