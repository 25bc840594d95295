# zek list's table: MS-DOS entries with their attribute letters and names
# through the code page (lower-cased, 0x82 is "é" in 437 and 850, 0x9b is
# "¢" in 437 and "ø" in 850), a folder with a trailing '/', Unix entries
# with their mode, a name with control bytes in caret notation so that it
# cannot drive the terminal, "-" for an entry without a date, and the
# totals line counting files and folders apart.  -l adds CRC-32, method,
# version and host; --codepage wins over DEZEK_CODEPAGE; a code page that
# cannot be used fails the archive.
zekbuild names.zek archive \
  'file CAF\x82.TXT text=hello attr=0x21 date=2024-05-06T07:08' \
  'file \x9b.TXT text=cents attr=0x20 date=2024-05-06T07:08' \
  'dir DOCS attr=0x10 date=2024-05-06T07:08' \
  'file DOCS\\README.TXT text=readme\n times=20 pack attr=0x26 date=1999-12-31T23:58' \
  'file bin\\tool text=#!/bin/sh\n host=3 attr=0x81ed date=2023-01-02T03:04' \
  'file esc\x01\x1b[2Kname text=x host=3 attr=0x81a4 time=0'
zek list names.zek
echo "exit $?"
zek list -l names.zek
echo "--- the name of 0x9b.TXT"
second_name() { awk 'NR == 2 { print $NF }'; }
zek list -q --codepage 850 names.zek | second_name
DEZEK_CODEPAGE=850 zek list -q names.zek | second_name
DEZEK_CODEPAGE=850 zek list -q --codepage=437 names.zek | second_name
echo "--- unusable"
zek list --codepage 999 names.zek 2>&1
echo "exit $?"
