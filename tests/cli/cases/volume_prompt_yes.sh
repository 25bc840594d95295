# A missing volume is asked for; once it is in place, any answer but N
# goes on reading.  The answer comes only after the file is back.
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
mv vol.z01 saved.z01
{ sleep 0.3; mv saved.z01 vol.z01; echo y; } | dezek x vol.zek out/
echo "exit $?"
tree_of out
