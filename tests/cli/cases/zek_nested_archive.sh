# Archives are often stored in archives.  When the header of the member
# that holds one is damaged, the search for the next sound header meets
# the stored archive's own headers: they are never given back as entries
# of the outer archive, and the outer files after the damage still are.
# What the walk can only guess at is told as a guess, and the status is 1.
zekbuild inner.zek archive 'file x.txt text=inner'
zekbuild outer.zek archive 'file a.txt text=alpha' 'file inner.zek from=inner.zek' 'file c.txt text=charlie'
# inner.zek's header starts at 62 (20 for the marker and main header, 42
# for a.txt) and is 41 bytes long; the stored archive follows it.
damage() { cp outer.zek "$1.zek"; printf "$2" | dd of="$1.zek" bs=1 seek="$3" conv=notrunc 2>/dev/null; }
damage size '\001' $((62 + 8))     # a bit of its packed size
damage type '\000' $((62 + 2))     # its type byte
damage marker 'X' 0                # the outer marker's first byte
damage data 'Q' $((103 + 60))      # a byte of the stored archive (its CRC-32 fails)
cp outer.zek wiped.zek
dd if=/dev/zero of=wiped.zek bs=1 seek=62 count=41 conv=notrunc 2>/dev/null  # its whole header
for what in size type wiped marker data; do
  echo "== $what"
  zek list -q $what.zek 2>&1
  echo "[list exit $?]"
  zek test $what.zek 2>&1
  echo "[test exit $?]"
  rm -rf out new.zek
  zek extract -C out $what.zek >/dev/null 2>&1
  echo "[extract exit $?]"
  tree_of out
  zek salvage $what.zek -o new.zek >/dev/null 2>&1
  echo "[salvage exit $?]"
  zek list -q new.zek
done
# A guess is marked in JSON too.
zek list --json wiped.zek 2>/dev/null | jq -c '.entries[] | {path, uncertain}'
zek test --json wiped.zek 2>/dev/null | jq -c '.entries[] | {path, uncertain}'
