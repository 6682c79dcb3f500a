# Reads cmake/processors.txt, the one list of processors: the value in
# column `wanted` of the first row whose column `key` is `value`, or
# nothing. Columns by their names in the list's heading: preset, debian,
# rpm, triple, qemu, cpu, least, most.
function(preprocessore_processor key value wanted result)
    set(columns preset debian rpm triple qemu cpu least most)
    list(FIND columns ${key} key_at)
    list(FIND columns ${wanted} wanted_at)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/processors.txt rows REGEX "^[^#]")
    foreach(row IN LISTS rows)
        string(REGEX REPLACE " +" ";" fields "${row}")
        list(GET fields ${key_at} found)
        if(found STREQUAL value)
            list(GET fields ${wanted_at} answer)
            set(${result} ${answer} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${result} "" PARENT_SCOPE)
endfunction()
