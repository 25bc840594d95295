# zek list --json, read through jq.  Every entry carries every key, also
# when it has nothing to say: `modified` is null for an entry without a
# real date and `mode` null for an MS-DOS entry.  `path` is UTF-8 (MS-DOS
# bytes through the code page, other bytes that are not UTF-8 as U+FFFD)
# and `path_raw` the stored bytes in hex, exactly.  In a chain of volumes a
# split file is one entry: its header's volume, its packed size over all
# its pieces, and the CRC-32 its last piece stores (the first two pieces
# here store others); later entries name the volume they are in.
zekbuild names.zek archive \
  'file CAF\x82.TXT text=hello attr=0x21 date=2024-05-06T07:08' \
  'dir DOCS attr=0x10 time=0' \
  'file bin\\tool text=#!/bin/sh\n host=3 attr=0x81ed date=2023-01-02T03:04' \
  'file raw\x82\x01 text=x host=3 attr=0x81a4'
echo "archive keys:"
zek list --json names.zek | jq -c 'keys'
echo "entry keys, the same for each entry:"
zek list --json names.zek | jq -c '[.entries[] | keys] | unique'
zek list --json names.zek | jq -c '.entries[] | {path, path_raw, folder, modified, dos_time, attributes, mode, host_os}'
echo "--- volumes"
zekbuild split.zek 'archive flags=0x01' 'file first.txt text=one' \
  'file big.bin fill=5000 split=1000,2500 crc=0x11111111' \
  'volume split.z00' 'archive flags=0x01' 'piece crc=0x22222222' \
  'volume split.z01' 'archive flags=0x01' 'piece crc=0xeaed8fa5' 'file last.txt text=two'
zek list --json split.zek | jq -c '{archive, volumes, solid, error}'
zek list --json split.zek | jq -c '.entries[] | {path, size, packed_size, crc32, volume, split_before, split_after}'
zek test split.zek
