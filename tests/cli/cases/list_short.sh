zekbuild mixed.zek < "$FIXTURES/mixed.recipe"
dezek l mixed
