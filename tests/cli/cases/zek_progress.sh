# The progress line of zek test: on a terminal, a run that lasts over a
# second shows "N MB of N MB  N%" on standard error, drawn over itself with
# a carriage return and erased when the run ends; it is never drawn when
# standard error is not a terminal, nor with -q.
#
# The run is made long without depending on the machine's speed: the
# first archive's report (many problem lines) is larger than a pipe holds,
# and the pipe's reader waits two seconds before it reads, so zek waits on
# its standard output; once that is read the second archive is tested,
# and the line is drawn then.  `script` gives zek a terminal for its
# standard error.
{
  echo archive
  for i in $(seq 1500); do echo "file damaged$i.txt text=x crc=1"; done
} | zekbuild damaged.zek
zekbuild sound.zek archive 'file noise.bin fill=5000000 pack'
# Runs a command line with its standard error on a terminal and its
# standard output into the slow pipe, whose reader keeps what it reads in
# the file `piped`.
run() { script -qc "$1 | (sleep 2; cat >piped)" /dev/null; }
# What the terminal received: whether a progress line is in it, and what
# it ends with.
look() {
  if grep -aqE '^'$'\r''[0-9]+\.[0-9] MB of [0-9]+\.[0-9] MB +[0-9]+%' <(tr '\033' '\n' <"$1"); then
    echo "progress line: yes, the terminal's last bytes: $(tail -c 4 "$1" | od -An -c | tr -s ' ' | sed 's/^ //')"
  else
    echo "progress line: no, $(wc -c <"$1") bytes"
  fi
}
run "'$ZEK_BIN' test -j 1 damaged.zek sound.zek" >terminal
look terminal
run "'$ZEK_BIN' test -q -j 1 damaged.zek sound.zek" >terminal
look terminal
# Standard error into the pipe too: no terminal for the line.
run "'$ZEK_BIN' test -j 1 damaged.zek sound.zek 2>&1" >terminal
look terminal
echo "lines in the pipe: $(wc -l <piped), with 'MB of': $(grep -ac 'MB of' piped)"
