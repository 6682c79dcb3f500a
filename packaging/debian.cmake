# Writes the Debian packaging's control file, changelog and copyright file
# into packaging/debian from what packaging/metadata.cmake, NEWS and LICENSE
# say; .ci/run checks that the committed files are what this writes.
#
#   cmake -P packaging/debian.cmake    (-DOUTPUT=DIR writes them there instead)
set(source_dir ${CMAKE_CURRENT_LIST_DIR}/..)
set(debian ${CMAKE_CURRENT_LIST_DIR}/debian)
if(DEFINED OUTPUT)
    set(debian ${OUTPUT})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/metadata.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/news.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/copyright_terms.cmake)
preprocessore_read_news(${source_dir}/NEWS)

# The description's lines as a control file holds them: indented one
# space, an empty line as a lone dot.
set(description "")
foreach(line IN LISTS PREPROCESSORE_DESCRIPTION_LINES)
    string(APPEND description "\n ${line}")
endforeach()
list(JOIN PREPROCESSORE_BUILD_DEPENDS ",\n               " build_depends)
file(WRITE ${debian}/control "\
Source: preprocessore
Section: ${PREPROCESSORE_DEBIAN_SECTION}
Priority: optional
Maintainer: ${PREPROCESSORE_DEFAULT_MAINTAINER}
Build-Depends: debhelper-compat (= 13),
               ${build_depends}
Standards-Version: 4.6.2
Homepage: ${PREPROCESSORE_DEFAULT_HOMEPAGE}
Rules-Requires-Root: no

Package: preprocessore
Architecture: any
Multi-Arch: foreign
Depends: \${shlibs:Depends}, \${misc:Depends}
Description: ${PREPROCESSORE_SYNOPSIS}${description}
")

preprocessore_debian_changelog(-1 "${PREPROCESSORE_DEFAULT_MAINTAINER}" changelog)
file(WRITE ${debian}/changelog "${changelog}")

preprocessore_copyright_terms(${source_dir}/LICENSE terms)
file(WRITE ${debian}/copyright "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: preprocessore
Upstream-Contact: ${PREPROCESSORE_DEFAULT_MAINTAINER}
Source: ${PREPROCESSORE_DEFAULT_HOMEPAGE}

Files: *
Copyright: 2026 the preprocessore authors
License: Expat

License: Expat
 ${terms}
")
