# Files unpacked on several threads (DEZEK_THREADS=4) come out exactly as on
# one: the same text byte for byte, the same exit code and the same files,
# also when the run goes wrong part way through an archive of many files.
# Each scenario runs in a fresh folder per thread count; its one-thread
# result is summed up, and the four-thread one must be identical.

# A plain archive of 240 files in folders, stored and packed, with folder
# entries; extra lines (a damaged file, a huge one, ...) go in at file 120.
many() {
  echo archive
  for i in $(seq 1 240); do
    [ "$i" -eq 120 ] && printf '%s\n' "$@"
    [ $((i % 40)) -eq 1 ] && echo "dir d$((i / 40))"
    if [ $((i % 5)) -eq 0 ]; then
      echo "file d$((i / 40))\\\\s$i.txt text=stored\\s$i\\n times=$((i * 7))"
    else
      echo "file d$((i / 40))\\\\p$i.txt text=packed\\s$i\\n times=$((i * 13)) pack"
    fi
  done
}

# scenario NAME SETUP COMMAND: SETUP (a shell line) prepares the folder,
# COMMAND is run there, its output, exit code and what is left compared.
scenario() {
  local name=$1 setup=$2 command=$3 t
  for t in 1 4; do
    rm -rf "run$t"
    mkdir "run$t"
    (
      cd "run$t" || exit 1
      eval "$setup"
      DEZEK_THREADS=$t bash -c "$command" >../out$t 2>&1
      echo "exit $?" >>../out$t
      tree_of . | grep -v '\.zek\|\.z0' >../tree$t
    )
  done
  printf '%s: %s lines, %s; %s entries left; last: %s\n' "$name" "$(wc -l <out1)" "$(tail -n 1 out1)" \
    "$(wc -l <tree1)" "$(tail -n 2 out1 | head -n 1 | sed 's/  */ /g')"
  if cmp -s out1 out4 && cmp -s tree1 tree4; then
    echo "  4 threads: the same"
  else
    echo "  4 threads: different"
    diff out1 out4 | head -n 10
    diff tree1 tree4 | head -n 10
  fi
}

many >many.recipe
many 'file big.bin fill=1500000 pack' 'file secret.txt text=x flags=0x8004' 'file new.txt text=y version=20 pack' \
  'file d3\\bad.txt text=damaged times=50 pack crc=7' >odd.recipe
many 'file full.bin fill=100000 pack' >full.recipe
# Files whose packed data ends before their stream does (each claims more
# than its data unpacks to): the decoder's last token reads on past the
# data, and what it finds there must not be what some other file left.
many 'file d3\\cut1.txt text=cut\sshort\n times=300 pack unpacked=90000' 'file d3\\r1.bin fill=9000 pack' \
  'file d3\\cut2.txt fill=3000 pack unpacked=9000' 'file d3\\r2.bin fill=7000 pack' \
  'file d3\\cut3.txt text=abc pack unpacked=50' 'file d3\\cut4.txt fill=700 pack unpacked=5000' >cut.recipe
export FIXTURES
dz="$DEZEK_BIN"
export dz
scenario "extract" 'zekbuild a.zek <../many.recipe' '"$dz" x a.zek out/'
scenario "test" 'zekbuild a.zek <../many.recipe' '"$dz" t a.zek'
scenario "some, flat" 'zekbuild a.zek <../many.recipe' '"$dz" e a.zek "d1\*.*" "d4\p17*.*" out/'
scenario "odd entries" 'zekbuild a.zek <../odd.recipe' '"$dz" x a.zek out/'
scenario "odd, tested" 'zekbuild a.zek <../odd.recipe' '"$dz" t a.zek'
scenario "cut short" 'zekbuild a.zek <../cut.recipe' '"$dz" x a.zek out/'
scenario "cannot create" 'zekbuild a.zek <../many.recipe; mkdir out; echo x >out/d2' '"$dz" x a.zek out/'
scenario "over a folder" 'zekbuild a.zek <../many.recipe; mkdir -p out/d4/p171.txt' '"$dz" x a.zek out/'
# A file past the size limit at file 120 ends the run there: what came
# before is whole, that file as far as it fitted, nothing after it made.
scenario "file size limit" 'zekbuild a.zek <../full.recipe' \
  'trap "" XFSZ; ulimit -f 64; "$dz" x a.zek out/'
# A chain whose second volume is missing, with many small files before the
# split one: the question comes with all of them done and nothing more.
volumes='zekbuild vol.zek <"$FIXTURES/volumes.recipe"; zekbuild many.zek <../many.recipe;
  mv vol.z01 saved.z01'
scenario "volume, no" "$volumes" '"$dz" x many.zek out/ && echo n | "$dz" x vol.zek out/'
# The volume is put back once the question has been asked, whatever the
# speed of the run (a sanitizer's run is slow): put back earlier, there
# would be no question.
scenario "volume, yes" "$volumes" \
  '"$dz" x many.zek out/ && { for i in $(seq 600); do grep -q "required" ../out$DEZEK_THREADS && break; sleep 0.05; done;
    mv saved.z01 vol.z01; echo y; } | "$dz" x vol.zek out/'
# Asked while passing over the split file, which is not taken.
scenario "passed over, no" "$volumes" 'echo n | "$dz" x vol.zek out/ first.txt last.txt'
