# Whatever is planted below the destination, extraction never reaches
# outside it: a folder symlink on the way is refused ("Cannot create"), a
# file symlink, a dangling symlink or a hard link at the name is replaced
# by a new file, and a FIFO at the name is refused without being opened.
# Plain and solid archives, x and e, with and without a destination.
zekbuild plain.zek 'archive' 'file a\\f.txt text=evil-a' 'file f.txt text=evil-f pack' 'file last.txt text=last'
zekbuild solid.zek 'archive flags=0x08' 'file a\\f.txt text=evil-a pack' 'file f.txt text=evil-f pack' 'file last.txt text=last pack'
zekbuild dirfirst.zek 'archive' 'dir a' 'file a\\f.txt text=evil-a' 'file last.txt text=last'

# Everything below the current folder but the archives: type, path, link target, content.
show() {
  find . -mindepth 1 ! -name '*.zek' ! -path './.std*' -printf '%y %p %l\n' | LC_ALL=C sort | while read -r t p l; do
    if [ "$t" = f ]; then echo "$t $p $(cat "$p")"; else echo "$t $p $l"; fi
  done
}

plant() {
  rm -rf out outside
  mkdir -p out outside/a
  echo original >outside/f.txt
  case $1 in
    folder-symlink) ln -s ../outside out/a ;;
    file-symlink) ln -s ../outside/f.txt out/f.txt ;;
    dangling-symlink) ln -s ../outside/new.txt out/f.txt ;;
    hard-link) ln outside/f.txt out/f.txt ;;
    fifo) mkfifo out/f.txt ;;
  esac
}

for kind in folder-symlink file-symlink dangling-symlink hard-link fifo; do
  for run in "x plain.zek out/" "x solid.zek out/" "e plain.zek out/" "x dirfirst.zek out/" "cd-x plain.zek"; do
    plant "$kind"
    echo "== $kind: $run"
    set -- $run
    if [ "$1" = cd-x ]; then
      (cd out && timeout 10 bash -c "dezek x ../$2")
    else
      timeout 10 bash -c "dezek $run"
    fi
    echo "exit $?"
    show
  done
done

# The destination itself may be a symlink: it is the user's own path.
rm -rf out outside
mkdir real
ln -s real dest
echo "== destination is a symlink"
dezek x plain.zek dest/
echo "exit $?"
show
