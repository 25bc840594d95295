# Selecting entries with -i and -x, shell wildcards over the whole path:
# '*' runs over '/', '?' is one character, [...] a set or range and [!...]
# its complement, '\' in a pattern is a folder separator like '/', case
# counts.  An entry is taken when any -i matches (all, without -i) and no
# -x does.  The same selection holds for list, test and extract.
zekbuild sel.zek archive 'file a.txt text=a' 'file docs\\readme.txt text=r' \
  'file docs\\sub\\notes.txt text=n' 'file src\\main.c text=m' 'file src\\util.h text=u' \
  'file x1.c text=1' 'file xy.c text=y'
while IFS= read -r options; do
  # Each line holds the options as they would be typed at a shell.
  eval "set -- $options"
  printf '%-26s => %s\n' "${options:-(no pattern)}" \
    "$(zek list --json "$@" sel.zek | jq -r '[.entries[].path] | join(" ") | if . == "" then "(none)" else . end')"
done <<'TABLE'

-i '*.txt'
-i 'docs/*'
-i 'x?.c'
-i '?.txt'
-i 'x[0-9].c'
-i 'x[!0-9].c'
-i 'x[^0-9].c'
-i 'src/*.[ch]'
-i 'docs\*.txt'
-i 'docs\sub\*'
-i '*.c' -i '*.h'
-i 'docs/*' -x '*/sub/*'
-x '*.txt' -x 'x*'
-i 'A.TXT'
TABLE
zek test -i 'docs/*' -x '*notes*' sel.zek
zek extract -C out -i '*.c' -x 'src/*' sel.zek
tree_of out
