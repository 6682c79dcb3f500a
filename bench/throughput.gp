# Throughput against input size, from bench/throughput.tsv: drawn by
# bench/throughput.sh. Each line is one program; the throughput is the input's
# size over the mean time of a run, start-up included. "without vectors" is
# the program's loop with its word form, dynamically linked.
set terminal svg size 800,500 dynamic font "sans,12" background "white"
set datafile separator "\t"
set datafile commentschars "#"
set key autotitle columnheader top left
set logscale xy
set xlabel "input size (bytes), file in the page cache into /dev/null"
set ylabel "throughput (MB/s, 10^6 bytes a second)"
set format x "10^{%T}"
set format y "10^{%T}"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xrange [1:2e9]
set yrange [1e-4:5e4]
set label "start-up sets the time" at 2,2 font ",13" textcolor rgb "#555555"
set label "the copy from the page cache" at 2e5,2e4 font ",13" textcolor rgb "#555555"
array colours[5] = ["#7b2fbe", "#c09ae0", "#1b9e77", "#d95f02", "#666666"]
plot for [column = 2:6] figures using 1:($1 / column(column) / 1e6) \
    with linespoints lw 2 pt 7 ps 0.7 lc rgb colours[column - 1]
