# What './lab' prints of a build: reads the output of 'cmake --build'
# (ninja's), keeps all of it in a log file and shows only that a build is
# under way: one line from the first step on, its count of steps rewritten
# in place on a terminal. Nothing at all when ninja had no work to do. The
# caller shows the log when the build fails.
#
# Variables: tty, 1 when the output is a terminal; folder, the build's
# folder as the user knows it (build/); log_file, where the output goes.
#
# Plain POSIX awk, so that mawk, Debian's default, runs it.

BEGIN {
  kClearLine = "\r\033[K"  # back to the start of the line, and clear it
  started = 0
}

{ print > log_file }

# ninja's status line of a step: "[12/345] Building CXX object ..."
/^\[[0-9]+\/[0-9]+\] / {
  step = substr($1, 2, length($1) - 2)
  if (tty) {
    printf "%slab: building %s: step %s", kClearLine, folder, step
  } else if (!started) {
    print "lab: building " folder " ..."
  }
  started = 1
  fflush()
}

END {
  if (tty && started) print ""
  close(log_file)
}
