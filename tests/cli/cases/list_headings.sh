# The heading names the kind of file: archive, solid archive, volume or
# solid volume.
for flags in 0x00 0x08 0x01 0x09; do
  zekbuild "k$flags.zek" "archive flags=$flags" 'file a.txt text=a'
  dezek l "k$flags.zek" a.txt
done
