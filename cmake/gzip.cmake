# Compresses SOURCE into OUTPUT (relative to the current build directory) as
# part of the build, the way Debian wants documentation compressed: best
# compression, and no file name or time stamp inside, so that every build
# gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)

function(preprocessore_gzip source output)
    get_filename_component(name ${output} NAME)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP_PROGRAM} -9nc < ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    string(MAKE_C_IDENTIFIER "compress_${name}" target)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
