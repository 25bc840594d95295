zekbuild mixed.zek < "$FIXTURES/mixed.recipe"
dezek V mixed.zek
