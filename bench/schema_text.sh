#!/usr/bin/env bash
# Writes MIB mebibytes of schema-like mixed-case lines to standard output:
# one MiB from a fixed seed, repeated, so that every run times the same text.
#
# usage: bench/schema_text.sh MIB
set -euo pipefail
chunk=$(awk 'BEGIN {
    srand(1)
    split("Schema table COLUMN name_1 Primary key varchar(255) NOT null, Index alpha Beta", words, " ")
    for (size = 0; size < 1048576; size += length(line) + 1) {
        line = words[int(rand() * 12) + 1]
        for (n = int(rand() * 12) + 1; n > 0; n--) line = line " " words[int(rand() * 12) + 1]
        print line
    }
}')
for ((i = 0; i < $1; i++)); do printf '%s\n' "$chunk"; done
