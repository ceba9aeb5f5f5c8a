# Installed desktop files besides the program: icons rendered from the one SVG source, the
# desktop entry, the manual page; and the Debian package built from the same install.

find_program(KUREN_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KUREN_GZIP gzip REQUIRED)

set(icon_source ${PROJECT_SOURCE_DIR}/resources/icons/icon128.svg)
set(icon_outputs)
foreach(size 16 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}/kuren.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
        COMMAND ${KUREN_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_source}
        DEPENDS ${icon_source}
        VERBATIM)
    list(APPEND icon_outputs ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# -n keeps the date out, so that the same page gives the same bytes.
set(man_page ${CMAKE_BINARY_DIR}/man/kuren.1.gz)
add_custom_command(OUTPUT ${man_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "${KUREN_GZIP} -n -9 -c \"$1\" > \"$2\"" sh
            ${PROJECT_SOURCE_DIR}/resources/man/kuren.1 ${man_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/man/kuren.1
    VERBATIM)
# The changelog in Debian's place and form: gzip -9n, so that it gives the same bytes each time.
set(changelog_gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND sh -c "${KUREN_GZIP} -n -9 -c \"$1\" > \"$2\"" sh
            ${PROJECT_SOURCE_DIR}/CHANGELOG ${changelog_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG
    VERBATIM)

# AppStream metadata with the releases of the changelog.
set(KUREN_APPSTREAM_ID io.github.kuren.kuren)
set(metainfo ${CMAKE_BINARY_DIR}/metainfo/${KUREN_APPSTREAM_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/kuren.metainfo.xml.in ${metainfo} @ONLY)

add_custom_target(kuren_desktop_files ALL DEPENDS ${icon_outputs} ${man_page} ${changelog_gz})

install(FILES ${icon_source} DESTINATION share/icons/hicolor/scalable/apps RENAME kuren.svg)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/kuren.desktop DESTINATION share/applications)
install(FILES ${man_page} DESTINATION share/man/man1)
install(FILES ${metainfo} DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${changelog_gz}
        DESTINATION share/doc/kuren)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kuren)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(KUREN_PACKAGE_MAINTAINER "kuren developers <kuren@localhost>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${KUREN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch downloader with a URL list window")
# The summary above is the first line; this is the long part below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kuren keeps a list of URLs in a window and fetches them into a storage folder,\n\
with up to five connections, resume, a Referer per URL and repeated passes over\n\
the URLs that failed. URLs come from typing, the clipboard, drag and drop,\n\
numbered patterns, links extracted from pages, list files and the command line,\n\
also from a second start, which hands them over to the running window.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies follow the libraries the program links (Qt 6, OpenSSL, ...); nothing is bundled.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The help page and saved files open through xdg-open; Qt's own dialogs follow the windows'
# language with its translations (kuren's own English is compiled into the program).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-noto-cjk | fonts-ipafont-gothic, xdg-utils, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
