# Names with control bytes (an escape sequence, a carriage return, a line
# break) are stored as they are, and zekpack shows them on the terminal as
# zek does, in caret notation: in its progress lines, in warnings about
# the files it leaves out, in its summary line and in its errors.
mkdir in
printf 'red\n' >"in/$(printf 'a\033[31mred.txt')"
printf 'line\n' >"in/$(printf 'two\nlines.txt')"
ln -s a.txt "in/$(printf 'back\rlink')"
zekpack -t 2026-12-16T09:00 -C in "$(printf 'arc\033.zek')" . 2>&1
echo "exit $?"
zek list -q "$(printf 'arc\033.zek')"
# Stored exactly: the extracted names are the bytes given.
mkdir out
zek extract -q -C out "$(printf 'arc\033.zek')"
[ -f "out/$(printf 'a\033[31mred.txt')" ] && [ -f "out/$(printf 'two\nlines.txt')" ] && echo "names kept"
# An error that names an input.
zekpack out.zek "$(printf 'in/no\033such')" 2>&1
echo "exit $?"
