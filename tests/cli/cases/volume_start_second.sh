# Starting at the second volume: in a plain archive the continued piece is
# passed over and the rest tested; a solid archive needs its first volume.
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
zekbuild svol.zek < "$FIXTURES/solid_volumes.recipe"
dezek t vol.z00
echo "exit $?"
dezek t svol.z00
