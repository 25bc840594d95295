# '?' and a bracket set stand for one character of the UTF-8 path, not one
# byte: "é" (two bytes) is one character, so 'caf?.txt' takes café.txt and
# 'caf??.txt' does not.  An MS-DOS name (0x82, "é" in code page 437) and a
# Unix name stored in UTF-8 are matched alike.
zekbuild names.zek archive 'file CAF\x82.TXT text=dos' 'file na\xc3\xafve.txt text=unix host=3 attr=0x81a4'
for pattern in 'caf?.txt' 'caf??.txt' 'caf[é].txt' 'caf[!e].txt' 'na?ve.txt' 'na[!i]ve.txt'; do
  printf '%s => %s\n' "$pattern" \
    "$(zek list --json -i "$pattern" names.zek | jq -r '[.entries[].path] | join(" ") | if . == "" then "(none)" else . end')"
done
