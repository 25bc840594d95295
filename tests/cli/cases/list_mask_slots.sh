# Only 16 mask slots: the 17th mask replaces the first, so a.txt (first
# mask) is no longer selected while q.txt (17th) is.
zekbuild m.zek archive 'file a.txt text=a' 'file q.txt text=q' 'file p.txt text=p'
dezek l m a.txt b c d e f g h i j k l m n o p.txt q.txt
