dezek
