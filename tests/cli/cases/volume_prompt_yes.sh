# A missing volume is asked for; once it is in place, any answer but N
# goes on reading.  The volume is put back and the answer given only once
# the question has been asked, whatever the speed of the run (a
# sanitizer's run is slow): put back earlier, there would be no question.
# What dezek x prints goes to a file the answering side watches, the
# banner then dropped as for every run.
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
mv vol.z01 saved.z01
: >run.out
{
  for i in $(seq 600); do grep -q "required" run.out && break; sleep 0.05; done
  mv saved.z01 vol.z01
  echo y
} | "$DEZEK_BIN" x vol.zek out/ >run.out
echo "exit $?"
tail -n +4 run.out
rm run.out
tree_of out
