dezek l missing
