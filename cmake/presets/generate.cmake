# Writes the presets of every processor in cmake/processors.txt to OUTPUT
# (cmake/presets/processors.json, which CMakePresets.json includes):
#
#   cmake -DOUTPUT=cmake/presets/processors.json -P cmake/presets/generate.cmake
#
# For each row with a test preset, that preset: cross-built with Debian's
# cross compiler and run under qemu-user, or, for the host's own processor,
# built natively with the program run under qemu-x86_64 on the model named.
# For each Debian architecture but the host's, package-DEBIAN. Each preset
# is configure, build, test or package, and workflow alike.
cmake_minimum_required(VERSION 3.25)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
file(STRINGS ${root}/cmake/processors.txt rows REGEX "^[^#]")

set(configure "")
set(build "")
set(test "")
set(package "")
set(workflow "")
set(packaged "")
macro(add_steps name kinds)
    string(APPEND build "    {\"name\": \"${name}\", \"configurePreset\": \"${name}\"},\n")
    set(steps "{\"type\": \"configure\", \"name\": \"${name}\"}, {\"type\": \"build\", \"name\": \"${name}\"}")
    if("${kinds}" STREQUAL "test")
        string(APPEND test "    {\"name\": \"${name}\", \"inherits\": \"every-test\", \"configurePreset\": \"${name}\"},\n")
        string(APPEND steps ", {\"type\": \"test\", \"name\": \"${name}\"}")
    else()
        string(APPEND package "    {\"name\": \"${name}\", \"configurePreset\": \"${name}\"},\n")
        string(APPEND steps ", {\"type\": \"package\", \"name\": \"${name}\"}")
    endif()
    string(APPEND workflow "    {\"name\": \"${name}\", \"steps\": [${steps}]},\n")
endmacro()

foreach(row IN LISTS rows)
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(LENGTH fields count)
    if(NOT count EQUAL 8)
        message(FATAL_ERROR "cmake/processors.txt: not 8 columns: ${row}")
    endif()
    list(GET fields 0 preset)
    list(GET fields 1 debian)
    list(GET fields 3 triple)
    list(GET fields 4 qemu)
    list(GET fields 5 cpu)
    set(model "")
    if(NOT cpu STREQUAL "default")
        set(model " -cpu ${cpu}")
    endif()
    if(NOT preset STREQUAL "-")
        if(triple STREQUAL "x86_64-linux-gnu")
            # CMake 3.25 runs the tests under CMAKE_CROSSCOMPILING_EMULATOR
            # even when not cross-compiling: the old behaviour of policy
            # CMP0158, which CMake 3.29 brought with CMAKE_TEST_LAUNCHER, the
            # plain way once the minimum allows it.
            string(APPEND configure "    {\"name\": \"${preset}\", "
                "\"displayName\": \"Every test, the program under qemu-x86_64${model}\", "
                "\"inherits\": \"tested\", "
                "\"cacheVariables\": {\"CMAKE_CROSSCOMPILING_EMULATOR\": \"qemu-x86_64;-cpu;${cpu}\"}},\n")
        else()
            set(variables "\"PREPROCESSORE_TRIPLE\": \"${triple}\"")
            if(NOT cpu STREQUAL "default")
                string(APPEND variables ", \"PREPROCESSORE_QEMU_CPU\": \"${cpu}\"")
            endif()
            string(APPEND configure "    {\"name\": \"${preset}\", "
                "\"displayName\": \"Every test, cross-built for ${debian} and run under qemu-${qemu}${model}\", "
                "\"inherits\": \"cross\", \"cacheVariables\": {${variables}}},\n")
        endif()
        add_steps(${preset} test)
    endif()
    if(NOT triple STREQUAL "x86_64-linux-gnu" AND NOT debian IN_LIST packaged)
        list(APPEND packaged ${debian})
        string(APPEND configure "    {\"name\": \"package-${debian}\", "
            "\"displayName\": \"The Debian package, RPM and portable tarball for ${debian}, cross-built\", "
            "\"inherits\": \"packaging\", \"toolchainFile\": \"\${sourceDir}/cmake/toolchains/debian-cross.cmake\", "
            "\"cacheVariables\": {\"PREPROCESSORE_TRIPLE\": \"${triple}\"}},\n")
        add_steps(package-${debian} package)
    endif()
endforeach()

foreach(list configure build test package workflow)
    string(REGEX REPLACE ",\n$" "\n" ${list} "${${list}}")
endforeach()
file(WRITE ${OUTPUT} "{
  \"version\": 6,
  \"include\": [\"bases.json\"],
  \"configurePresets\": [
${configure}  ],
  \"buildPresets\": [
${build}  ],
  \"testPresets\": [
${test}  ],
  \"packagePresets\": [
${package}  ],
  \"workflowPresets\": [
${workflow}  ]
}
")
