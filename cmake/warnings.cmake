# Warnings for everything the project compiles: the program, its tests and
# its benchmarks link this.
add_library(preprocessore_warnings INTERFACE)
target_compile_options(preprocessore_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
