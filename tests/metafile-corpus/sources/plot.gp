set terminal emf size 480,360
set output 'plot.emf'
set title 'Curves'
set xrange [0:10]
plot sin(x) with lines lw 2 title 'sin', cos(x) with linespoints title 'cos', 0.5*x/10 with boxes fill solid 0.3 title 'bars'
