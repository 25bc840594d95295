# The progress line's total counts each volume once: naming the later
# volumes beside the first, as `zek test arc.*` does, must not count them
# again (the line would then stop short of its end).  The three volumes
# hold 3.0 MB; damaged.zek (0.07 MB) and sound.zek (5.0 MB) keep the run
# going for the line to be drawn, as in zek_progress.
zekbuild big.zek 'archive flags=0x01' 'file big.bin fill=3000000 split=1000000,1000000' \
  'volume big.z00' 'archive flags=0x01' 'piece' 'volume big.z01' 'archive flags=0x01' 'piece'
{
  echo archive
  for i in $(seq 1500); do echo "file damaged$i.txt text=x crc=1"; done
} | zekbuild damaged.zek
zekbuild sound.zek archive 'file noise.bin fill=5000000 pack'
for archives in "big.zek" "big.zek big.z00 big.z01"; do
  script -qc "'$ZEK_BIN' test -j 1 damaged.zek $archives sound.zek | (sleep 2; cat >/dev/null)" /dev/null >terminal
  echo "$archives: total $(tr '\r' '\n' <terminal | grep -aoE ' of [0-9.]+ MB' | sort -u | sed 's/^ of //')"
done
