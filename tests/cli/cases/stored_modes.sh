# Unix entries get their permission bits, never set-user-id, set-group-id
# or sticky; a read-only MS-DOS entry loses its write bits; other entries
# have the mode of a new file.
umask 022
zekbuild arc.zek 'archive' \
  'file run.sh text=#!/bin/sh host=3 attr=0x81ed' \
  'file setuid text=s host=3 attr=0x8ded' \
  'file sticky text=t host=3 attr=0x83ff' \
  'file private text=p host=3 attr=0x8180' \
  'file readonly.txt text=r host=0 attr=0x21' \
  'file plain.txt text=n host=0 attr=0x20' \
  'file other text=o host=2 attr=0xffff'
dezek x arc.zek out/
echo "exit $?"
(cd out && stat -c '%a %n' * | LC_ALL=C sort -k2)
dezek e arc.zek flat/ >/dev/null
(cd flat && stat -c '%a %n' * | LC_ALL=C sort -k2)
